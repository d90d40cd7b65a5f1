#include "database/copy_messages.h"

namespace quarvo {
namespace {

std::string surveys(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " survey" : " surveys");
}

std::string vehicles(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " vehicle" : " vehicles");
}

std::string kept_there_line(const SurveyCopied& survey, const CopyRequest& request) {
    const std::string batch = "Batch " + survey.batch;
    std::string line =
        survey.outcome == CopyOutcome::Copied
            ? batch + (survey.removed ? " moved: " : " copied: ") + vehicles(survey.vehicles)
            : batch + " is already there";
    if (survey.outcome == CopyOutcome::AlreadyThere && survey.removed)
        line += "; it was removed from the survey database " + request.from.describe();
    if (!survey.not_removed.empty())
        line += ", but it stays in the survey database " + request.from.describe() + ": " +
                survey.not_removed;
    return line + ".";
}

}  // namespace

std::string copy_line(const SurveyCopied& survey, const CopyRequest& request) {
    const std::string not_copied = "Batch " + survey.batch + " not copied: ";
    switch (survey.outcome) {
        case CopyOutcome::Copied:
        case CopyOutcome::AlreadyThere:
            break;
        case CopyOutcome::NotStored:
            return not_copied + "it is not stored in the survey database " +
                   request.from.describe() + ".";
        case CopyOutcome::OtherSurvey:
            return not_copied + "the survey database " + request.to.describe() +
                   " holds another survey under that number.";
        case CopyOutcome::Unreadable:
            return not_copied + "it holds " + survey.detail +
                   ", which no survey of quarvo holds, so it cannot be copied as stored.";
        case CopyOutcome::CheckFailed:
            return not_copied + "the survey database " + request.to.describe() +
                   " did not hold its rows as they were written (" + survey.detail +
                   " differed: something there changed them), so nothing of it was kept there.";
    }
    return kept_there_line(survey, request);
}

std::string copy_stop_message(const CopyStop& stop) {
    std::string message = stop.failure.message();
    if (stop.batch.empty()) return message + " Nothing was copied.";
    if (stop.maybe_copied)
        return message + " Batch " + stop.batch +
               " was being committed then, so it may have been copied all the same: run the copy "
               "again, which tells.";
    if (stop.copied)
        return message + " Batch " + stop.batch +
               " was copied, but not removed from the survey database it was copied from; the "
               "copy stopped there.";
    return message + " Nothing of batch " + stop.batch + " was copied; the copy stopped there.";
}

void CopyTally::add(const SurveyCopied& survey) {
    switch (survey.outcome) {
        case CopyOutcome::Copied:
            ++copied;
            vehicles += survey.vehicles;
            break;
        case CopyOutcome::AlreadyThere:
            ++already_there;
            break;
        case CopyOutcome::CheckFailed:
            ++check_failures;
            ++not_copied;
            return;
        case CopyOutcome::NotStored:
        case CopyOutcome::OtherSurvey:
        case CopyOutcome::Unreadable:
            ++refusals;
            ++not_copied;
            return;
    }
    if (survey.removed) ++removed;
    if (!survey.not_removed.empty()) ++not_removed;
}

std::string CopyTally::line(bool move) const {
    std::string line = surveys(copied) + " copied (" + quarvo::vehicles(vehicles) + "), " +
                       std::to_string(already_there) + " already there, " +
                       std::to_string(not_copied) + " not copied";
    if (move) line += "; " + surveys(removed) + " removed from the survey database copied from";
    return line + ".";
}

bool CopyTally::refused() const {
    return refusals > 0 || not_removed > 0;
}

}  // namespace quarvo
