#pragma once

#include <QtGlobal>

#include <functional>

// Pages send chat messages without waiting, and a test that has seen one
// arrive may end before its sender has heard back: a client dropped meanwhile
// would leave the sender waiting for good. The answers come in order on the
// one connection, and each caller resumes before the caller of a later call:
// once a call made after a send went out has returned, that send's caller has
// moved on. A send still being made goes out on the loop's next turn, while
// the first of two calls waits; the second returns after its answer. Repeated
// while `sends` (the sends the chat double has seen) kept growing meanwhile.
void settleChatSends(const std::function<qsizetype()>& sends);
