/*
 * Derives a comic's reading state from two numbers: page 19 of 20 is Finished, while a count of 0
 * leaves any opened comic InProgress.
 */
#include "libraries/LibraryNode.h"

LibraryNode::ReadingState LibraryNode::State() const {
    if (rememberedPage < 0)
        return ReadingState::Unread;
    if (pageCount > 0 && rememberedPage >= pageCount - 1)
        return ReadingState::Finished;
    return ReadingState::InProgress;
}
