# The presenter's component dialog in a real window.
ondrel_sources(project_display_tests ComponentDialogDisplayTest.cpp)
