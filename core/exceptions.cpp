/*
 * Turns a file error number into a message, keeping the number.
 */
#include "core/exceptions.h"

#include "core/fileerror.h"

EInOutError::EInOutError(int errorCode)
    : Exception(fileErrorText(errorCode))
    , ErrorCode(errorCode)
{
}
