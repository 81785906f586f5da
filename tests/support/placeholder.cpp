namespace corvane_test {}
