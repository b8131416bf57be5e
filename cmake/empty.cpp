// The shared library takes all of its code from the core archive.
