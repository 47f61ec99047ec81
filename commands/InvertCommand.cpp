/*
 * Hands the document a new Inversion when a picture is open.
 */
#include "InvertCommand.h"

#include "Inversion.h"

namespace vantrel {

void invertCommand(Editor& e)
{
    if (!e.document.isOpen())
        return;
    e.document.apply(std::make_unique<Inversion>());
}

} // namespace vantrel
