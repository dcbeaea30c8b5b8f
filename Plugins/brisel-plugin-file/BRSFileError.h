#pragma once

#include <cstdint>

// Why a file operation failed, as the page's file error codes number it.
enum BRSFileError : std::int32_t {
    BRSFileErrorNotFound = 1,
    BRSFileErrorSecurity = 2,
    BRSFileErrorAbort = 3,
    BRSFileErrorNotReadable = 4,
    BRSFileErrorEncoding = 5,
    BRSFileErrorNoModificationAllowed = 6,
    BRSFileErrorInvalidState = 7,
    BRSFileErrorSyntax = 8,
    BRSFileErrorInvalidModification = 9,
    BRSFileErrorQuotaExceeded = 10,
    BRSFileErrorTypeMismatch = 11,
    BRSFileErrorPathExists = 12,
};
