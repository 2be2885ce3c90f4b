ondrel_sources(platform UserFolders.cpp NoFollowFile.cpp FileReading.cpp)
