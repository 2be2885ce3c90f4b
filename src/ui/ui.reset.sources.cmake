ondrel_sources(ui ResetWindow.cpp ThirdPartyLicenses.cpp)
