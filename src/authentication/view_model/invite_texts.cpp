/*
 * Cuts and fills the invitation page's texts by plain substring search; a text without the
 * searched part comes back unchanged.
 */
#include "authentication/view_model/invite_texts.h"

namespace InviteTexts {

RewardParts rewardParts(const InviteModel &model) {
    const QString number = QString::number(model.lumoCoinVipAdd);
    const qsizetype at = model.descript.indexOf(number);
    if (at < 0) return {model.descript, {}, {}};
    return {model.descript.left(at), number, model.descript.mid(at + number.size())};
}

QString copyText(const InviteModel &model) {
    QString text = model.copyDescript;
    const qsizetype at = text.indexOf(QLatin1String("xxxxx"));
    // The 5 is the length of "xxxxx"; later occurrences stay.
    if (at >= 0) text.replace(at, 5, model.myInviteCode);
    return text;
}

}  // namespace InviteTexts
