// Holds nothing: the library exists to compile the test framework headers once.
