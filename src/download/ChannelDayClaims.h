#pragma once
// Who is fetching which channel day right now. Every path that fetches a
// channel day (the download manager's workers, the guide pool, the synchronous
// update) registers it here before its transfer and releases it after, so no
// channel day is ever fetched twice at once.
#include <functional>
#include <string>

#include "core/DateTime.h"

enum class TFetchClaim {
  // Unknown, and only a queued day was asked for: nothing registered.
  None,
  // It was queued and is now the caller's; report it (started, then
  // succeeded or failed), which also releases it.
  Queued,
  // It was unknown and is now the caller's; release it when done.
  Taken,
  // Someone else is fetching it.
  Busy,
};

class IChannelDayClaims {
 public:
  virtual ~IChannelDayClaims() = default;
  // Any thread.
  virtual TFetchClaim ClaimForFetch(const std::string& channel, TDateTime date, bool queuedOnly) = 0;
  // For a Taken claim, after the transfer, with its outcome.
  virtual void ReleaseFetch(const std::string& channel, TDateTime date, bool ok) = 0;
  // For a Queued claim.
  virtual void ReportStarted(const std::string& channel, const std::string& url, TDateTime date) = 0;
  virtual void ReportSucceeded(const std::string& channel, const std::string& url, TDateTime date) = 0;
  virtual void ReportFailed(const std::string& channel, const std::string& url, const std::string& error,
                            TDateTime date) = 0;
  // Waits until nobody fetches the channel day or `stop` answers true when
  // asked (on each release). True when it is no longer being fetched.
  virtual bool WaitWhileInProgress(const std::string& channel, TDateTime date, const std::function<bool()>& stop) = 0;
  // The last fetch of the channel day failed (any path); a later success
  // clears it.
  virtual bool FetchFailed(const std::string& channel, TDateTime date) = 0;
};
