# The hooks the mixer window installs for the windows and controls below it.
ondrel_sources(ui ServiceHooks.cpp)
