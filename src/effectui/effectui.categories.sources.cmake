# The effect categories of menus and editor accents.
ondrel_sources(effectui EffectCategories.cpp)
