// The GL driver (Mesa's software renderer and the LLVM it compiles shaders with) keeps
// allocations of its own to the end of the process; the leak checker of the sanitizer build
// is told to look past them in the drawing tests, and only there.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n";
}
