/*
 * Rethrows the stored exception so that catch clauses can sort it by type. The pointer must not be
 * null: rethrowing a null one is undefined.
 */
#include "FailureMessage.h"

#include "Messages.h"
#include "UserError.h"

#include <new>

namespace vantrel {

QString failureMessage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UserError& error) {
        return error.message();
    } catch (const std::bad_alloc&) {
        return messages::outOfMemory();
    } catch (const std::exception& error) {
        return messages::unexpected(QString::fromLocal8Bit(error.what()));
    }
}

} // namespace vantrel
