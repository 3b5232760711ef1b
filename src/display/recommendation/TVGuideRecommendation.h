#pragma once
// The texts and checks of the recommendation window, without widgets: the
// prepared subject and message, the wrapping, the checks before sending and
// the mail body.
#include <optional>
#include <string>
#include <string_view>

#include "core/TextWrap.h"
#include "internet/EMail.h"

class TTeleCasting;

inline constexpr int kRecommendationLineWidth = kWrapLineWidth;
inline constexpr int kMaxRecommendationReceivers = 3;

// Title, episode subtitle, the channel/date/time line and the descriptive
// texts, each part after its separator, empty parts left out.
std::string RecommendationSummary(const TTeleCasting& telecast);
// An at sign that is not last, and a full stop after it that is not last.
bool IsPlausibleAddress(std::string_view address);

struct TRecommendationTexts {
  std::string Caption;
  std::string Info;
  std::string Subject;
  std::string Message;  // prepared message text
};
// For a telecast, or for the program when `telecast` is null; `homePage` ends
// the program recommendation.
TRecommendationTexts PrepareRecommendation(const TTeleCasting* telecast, const std::string& homePage);
// The "-- " footer's text.
std::string RecommendationFooter(const std::string& homePage);

// What the user entered.
struct TRecommendationEntries {
  std::string SenderName, SenderAddress;
  std::string Receivers[kMaxRecommendationReceivers];
  std::string Message;
};
enum class TRecommendationField { Name, SenderAddress, Receiver1, Receiver2, Receiver3, Message };
struct TRecommendationProblem {
  TRecommendationField Field;
  std::string Text;
  bool SelectText = false;  // the field's text is selected as well
};
// The first failed check, or none.
std::optional<TRecommendationProblem> CheckRecommendation(const TRecommendationEntries& entries);
// The non-empty receivers joined by ",", at most three.
std::string RecommendationRecipients(const TRecommendationEntries& entries);
// The mail body: with a telecast the message, a blank line, "-- " and the footer.
std::string RecommendationBody(const std::string& message, bool forTelecast, const std::string& homePage);
// The message after the name box was left: the name as a new last line while
// the message is still the prepared one; otherwise unchanged.
std::string MessageAfterNameLeft(const std::string& message, const std::string& prepared, const std::string& name);

// The recommendation's mail server from the service configuration.
class TEMailRecommendation : public TEMail {
 public:
  void GetServerSettings(std::string& host, std::string& userName, std::string& password) const override;
};
