# Settings capture and apply.
ondrel_sources(strip_tests StripCaptureTest.cpp)
