__attribute__((visibility("default"))) int fake_answer(void) { return 1; }
