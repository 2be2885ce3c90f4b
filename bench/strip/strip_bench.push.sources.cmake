ondrel_sources(strip_bench StripBench.cpp)
