/*
 * Defines the engine's message texts as strings built at program start, so static initialisers in
 * other files must not rely on them.
 */
#include <qd/qdDocResStrs.h>

const std::u16string SInvalidPageNumber = u"Invalid Page Number";
const std::u16string SInvalidEngineState = u"Not a valid Engine State identifier";
const std::u16string SInvalidImageFormat = u"Invalid Image Format";
const std::u16string SUnknownGraphicsFormat = u"Unknown Graphics format";
// The two CR LF pairs leave an empty line before the possible cause.
const std::u16string SFileCreateError =
    u"File could not be created!\r\n\r\nPossible cause: It could be in use by some other application";
const std::u16string SJPEGFileDescription = u"JPEG File Interchange Format";
const std::u16string SPNGFileDescription = u"Portable Network Graphics";
const std::u16string SPDFFileDescription = u"Portable Document Format";
