// Loads fine but lacks the entry the host looks for.
extern "C" int kolvane_something_else() { return 0; }
