#pragma once

#include <QString>

#include "authentication/model/invite_model.h"

// The invitation page's texts derived from the backend's model.
namespace InviteTexts {

// The reward sentence split around the reward number, which is shown highlighted. The first
// occurrence is highlighted; a sentence without the number is shown whole as `before`.
struct RewardParts {
    QString before;
    QString number;
    QString after;
    bool operator==(const RewardParts &) const = default;
};
RewardParts rewardParts(const InviteModel &model);

// What "复制给好友" copies: copyDescript with its first "xxxxx" replaced by the user's code.
QString copyText(const InviteModel &model);

}  // namespace InviteTexts
