# The insert slots: reconciliation, plug-in loads, editor windows, moves and drag and
# drop, the choosers' lists, and the filters' side-chain followers with their panel.
ondrel_sources(strip
    ChannelStripFilterSc.cpp
    ChannelStripInsertList.cpp
    ChannelStripInsertMoves.cpp
    ChannelStripInsertSlots.cpp
    FilterScPanel.cpp
    InsertEditorWindow.cpp
    InsertEffectList.cpp
    InsertPluginHost.cpp
    ScKnob.cpp)
