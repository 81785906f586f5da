int corvane_main() { return 0; }
