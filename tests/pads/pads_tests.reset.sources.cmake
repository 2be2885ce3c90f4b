# The pad bank record in all its keys, and the default bank.
ondrel_sources(pads_tests PadBankResetTest.cpp)
