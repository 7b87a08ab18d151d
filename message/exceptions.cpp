#include "message/exceptions.h"

#include "message/fileerror.h"

EInOutError::EInOutError(int errorCode)
    : Exception(fileErrorText(errorCode))
    , ErrorCode(errorCode)
{
}
