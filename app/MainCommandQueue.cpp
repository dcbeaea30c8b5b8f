/*
 * Forwards each command unchanged to BRSCommandQueue::execute and returns its result.
 */
#include "app/MainCommandQueue.h"

bool MainCommandQueue::execute(const BRSInvokedUrlCommand& command) { return BRSCommandQueue::execute(command); }
