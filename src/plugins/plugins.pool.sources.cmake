# The pool of plug-in state texts that captures refer to by handle.
ondrel_sources(plugins PluginStatePool.cpp)
