/*
 * Builds the message box's record field by field, turning the text's line break marks in one pass.
 */
#include "window/popup_text.h"

namespace window {

PopupBoxInfo PopupBoxCopy(const PopupBoxInfo& info) {
    PopupBoxInfo copy;
    copy.nType = info.nType;
    copy.strOK = info.strOK;
    if (info.nType == 2)
        copy.strCancel = info.strCancel;
    copy.strTitle = info.strTitle;
    copy.strText.reserve(info.strText.size());
    for (std::size_t i = 0; i < info.strText.size(); ++i) {
        // The length check comes before the look-ahead, so a backslash that ends the text is
        // copied as it stands.
        if (info.strText[i] == '\\' && i + 1 < info.strText.size() && info.strText[i + 1] == 'n') {
            copy.strText += '\n';
            ++i;
        } else {
            copy.strText += info.strText[i];
        }
    }
    return copy;
}

} // namespace window
