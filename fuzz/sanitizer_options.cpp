// The address sanitizer's settings for the fuzz targets, built into each (ASAN_OPTIONS still
// overrides them).
//
// quarantine_size_mb: a freed block is held back from reuse until this much more has been
// freed, so that a use after the free is caught. One input frees well under a megabyte and
// nothing freed by one input is touched by the next, so 16 MB still catches every such use
// within an input; the default of 256 MB only made every new block cold memory, which cost the
// targets about a fifth of their speed.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
