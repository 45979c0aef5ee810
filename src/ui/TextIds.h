#pragma once

namespace quarnel {

// The numeric ids of every text the wizard shows. Each string table holds all of them; the dialog,
// the banner and the message area address their texts by these ids.
namespace TextId {

inline constexpr int kEnglish = 1005;
inline constexpr int kGerman = 1006;
inline constexpr int kSpanish = 1007;
inline constexpr int kFrench = 1008;
inline constexpr int kJapanese = 1009;
inline constexpr int kFinishButton = 1010;
inline constexpr int kCancelButton = 1011;
inline constexpr int kDownloadStarted = 1012;
inline constexpr int kDownloading = 1013;
inline constexpr int kDownloadSuccessful = 1014;
inline constexpr int kDownloadFailed = 1015;
inline constexpr int kDownloadStopped = 1016;
inline constexpr int kClosingNoteWithTerm = 1017;
inline constexpr int kInstallationInProgress = 1018;
inline constexpr int kInstallationSuccessful = 1019;
inline constexpr int kInstallationFailed = 1020;
inline constexpr int kInstallationInterrupted = 1021;
inline constexpr int kAlreadyInstalled = 1022;
inline constexpr int kDialogTitle = 1023;
inline constexpr int kContactingService = 1024;
inline constexpr int kInitializationInterrupted = 1025;
inline constexpr int kDetailsNotRetrieved = 1026;
inline constexpr int kClosingNoteWithoutTerm = 1027;

}  // namespace TextId
}  // namespace quarnel
