// The file operation error, which takes its message from the error number.
#include "message/exceptions.h"

#include "message/fileerror.h"

FileOperationError::FileOperationError(int errorNumber)
    : ProgramError(fileErrorText(errorNumber), "EInOutError")
    , number(errorNumber)
{
}
