// The fixed message texts of the engine, exactly as users and tests see them.
#pragma once

#include <string>

extern const std::u16string SInvalidPageNumber;
extern const std::u16string SInvalidEngineState;
extern const std::u16string SInvalidImageFormat;
extern const std::u16string SUnknownGraphicsFormat;
extern const std::u16string SFileCreateError;
extern const std::u16string SJPEGFileDescription;
extern const std::u16string SPNGFileDescription;
extern const std::u16string SPDFFileDescription;
