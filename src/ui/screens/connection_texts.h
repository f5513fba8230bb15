#pragma once

#include "engine/connection_event.h"
#include "engine/self_test_report.h"
#include "engine/vpn_status.h"

#include <QString>

namespace mirvalo {

// The words of the connection details, its timeline and its self-test, in the language in force.

// A step of the timeline ("Routes laid"; its own words when it failed and has them).
QString connectionStepText(const ConnectionEvent& event);
// The step's value as the timeline shows it: the transport of a connect in words, an address; none
// for values that tell a user nothing (an HTTP status, an interface index).
QString connectionStepDetail(const ConnectionEvent& event);
// The sentence of a reason, or empty for none and for a reason the table has no words for.
QString connectionReasonText(ConnectionEvent::Reason reason);
// "850 ms", "1.2 s"; empty for no duration (below 0).
QString stepDurationText(qint64 ms);
// "0:04:09", "27:00:05": hours, minutes and seconds.
QString elapsedText(qint64 ms);
// "512 B", "12.4 MB", "1.1 GB", in the units of the language.
QString byteSizeText(qint64 bytes);
// An exit address as the sheet shows it: the address, "not verified yet" or "none".
QString exitAddressText(ExitState state, const QString& address);
// "standard", or "backup (xhttp)" for the fallback transport.
QString transportText(const QString& transport);
// A self-test line's label, its verdict's word and the MColors role of that verdict.
QString checkLabel(SelfTestLine::Kind kind);
QString checkVerdictText(SelfTestLine::Verdict verdict);
QString checkVerdictRole(SelfTestLine::Verdict verdict);
// The sentence under the self-test's lines.
QString checkSummary(const SelfTestReport& report);

} // namespace mirvalo
