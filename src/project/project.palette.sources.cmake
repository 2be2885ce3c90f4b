# The palette and dialog both wizards share.
ondrel_sources(project WizardPalette.cpp)
