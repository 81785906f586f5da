int corvane_main();
int main() { return corvane_main(); }
