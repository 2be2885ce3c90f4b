/*
 * Makes effect windows through one replaceable maker held in a function-local static, which starts
 * empty and so selects the built-in window.
 */
#include "strip/InsertEditorMaker.h"

#include "effectui/CreateCustomEditor.h"

namespace ondrel
{

namespace
{
InsertEditorMaker& installedEditorMaker()
{
    static InsertEditorMaker maker;
    return maker;
}
} // namespace

void setInsertEditorMaker (InsertEditorMaker maker)
{
    installedEditorMaker() = std::move (maker);
}

std::unique_ptr<EffectWindow> makeInsertEditorWindow (const InsertEditorRequest& request)
{
    if (auto& maker = installedEditorMaker())
        return maker (request);

    // The request holds references, so these addresses are those of the caller's anchor and
    // effect.
    return std::make_unique<EffectWindow> (request.title, createCustomEditor (request.effect), nullptr,
                                           request.isBypassed, request.setBypassed, &request.anchor, &request.effect);
}

} // namespace ondrel
