__attribute__((visibility("default"))) int fake_answer(void) { return 42; }
__attribute__((visibility("default"))) int fake_other(void) { return 7; }
