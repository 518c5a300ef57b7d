/*
 * Constructs a page item with its parent and its own settings.
 */
#include <qd/containers.h>

TqdPageItem::TqdPageItem(TqdCustomDocumentEngine* AParent)
    : FParent(AParent), FSettings(std::make_unique<TqdPageSettings>(nullptr)) {}
