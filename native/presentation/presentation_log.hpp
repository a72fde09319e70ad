#pragma once
// The presentation log: one line per published or received event, in the words the players read
// (presentation.log in the run directory, appended by the file worker).

#include <string>
#include <string_view>

#include "exchange/presentation_event.hpp"

namespace tirramund::native::presentation_words {
inline constexpr std::string_view kSent = "отправка";
inline constexpr std::string_view kApplied = "применено";
inline constexpr std::string_view kAgreed = "согласовано ведущим";
inline constexpr std::string_view kAgreementFailed = "ошибка согласования";
// Followed by the presentation detail.
inline constexpr std::string_view kApplicationFailed = "ошибка применения ";
inline constexpr std::string_view kRecruitmentConfirmed = "вступление подтверждено";
inline constexpr std::string_view kRetirementConfirmed = "уничтожение подтверждено ведущим";
}  // namespace tirramund::native::presentation_words

namespace tirramund::native {

// The whole line, line feed included: sequence, status, member, then the fields of the kind.
std::string presentation_log_line(const exchange::PresentationEvent& event, std::string_view status);

}  // namespace tirramund::native
