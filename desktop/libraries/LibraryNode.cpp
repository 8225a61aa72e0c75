#include "libraries/LibraryNode.h"

QString LibraryNode::Path() const {
    if (fileName.isEmpty())
        return folder;
    return folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

LibraryNode::ReadingState LibraryNode::State() const {
    if (rememberedPage < 0)
        return ReadingState::Unread;
    if (pageCount > 0 && rememberedPage >= pageCount - 1)
        return ReadingState::Finished;
    return ReadingState::InProgress;
}
