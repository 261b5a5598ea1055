// The exception classes of the platform and every message text it shows, in one place.
// Texts are German, as the original class library worded them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace brelinde {

namespace msg {
inline constexpr std::string_view kInvalidInteger = "'%s' ist kein gültiger Integerwert";
inline constexpr std::string_view kApplicationErrorTitle = "Anwendungsfehler";
// The start-up report: the error's class, the module, where the code raised it, the message.
inline constexpr std::string_view kStartUpErrorAt = "Exception %s in Modul %s bei %s.\n%s";
// The same for an error that names no code (one the program did not raise itself).
inline constexpr std::string_view kStartUpError = "Exception %s in Modul %s.\n%s";
inline constexpr std::string_view kRegGetDataFailed = "Fehler beim Holen der Daten für '%s'";
inline constexpr std::string_view kRegInvalidDataType = "Ungültiger Datentyp für '%s'";
inline constexpr std::string_view kRegSetDataFailed = "Fehler beim Setzen der Daten für '%s'";
inline constexpr std::string_view kHiveUnusable =
    "Registrierungsdatei \"%s\" ist nicht verwendbar (%s): gespeicherte Werte werden nicht "
    "gelesen, Schreiben schlägt fehl, die Datei bleibt unverändert.";
// Why a hive call failed, as its LastError and the line above give it.
inline constexpr std::string_view kHiveBusy = "belegt von einem anderen Programm (%s)";
inline constexpr std::string_view kHiveFull = "kein Platz auf dem Datenträger (%s)";
inline constexpr std::string_view kHiveNoHomeFolder = "kein Benutzerordner";
inline constexpr std::string_view kHiveKeyGone = "Schlüssel \"%s\" existiert nicht mehr";
inline constexpr std::string_view kHiveRootNotDeleted = "der Wurzelschlüssel wird nicht gelöscht";
inline constexpr std::string_view kFileCreateError = "Datei \"%s\" kann nicht erstellt werden. %s";
inline constexpr std::string_view kFileReadError = "Datei \"%s\" kann nicht gelesen werden. %s";
inline constexpr std::string_view kResourceNotFound = "Ressource %s wurde nicht gefunden";
inline constexpr std::string_view kJpegError = "JPEG-Fehler #%d";
inline constexpr std::string_view kPictureNotShown = "Bild \"%s\" wird nicht angezeigt: %s";
inline constexpr std::string_view kPhotoTooLarge = "%s × %s Pixel sind zu viele zum Lesen";
inline constexpr std::string_view kNotAPlainFile = "keine gewöhnliche Datei";
inline constexpr std::string_view kFileTooLarge = "%s Bytes sind zu viele zum Lesen";
inline constexpr std::string_view kPictureCutShort = "das Bild ist unvollständig";
inline constexpr std::string_view kDecodeTooLong = "das Lesen dauert zu lange";
inline constexpr std::string_view kTooManyScans = "mehr als %d Durchgänge";
inline constexpr std::string_view kMorePicturesNotShown =
    "Weitere Bilder, die nicht angezeigt werden, werden in dieser Vorführung nicht mehr einzeln "
    "gemeldet.";
inline constexpr std::string_view kCatalogueNotAFile =
    "Bilderkatalog \"%s\" ist keine gewöhnliche Datei: er wird nicht verwendet.";
inline constexpr std::string_view kNoDecoder = "kein Leser für dieses Bildformat";
inline constexpr std::string_view kDecoderError = "der Bildleser meldet Fehler 0x%s";
inline constexpr std::string_view kFolderUnusable =
    "Bilderordner \"%s\" ist nicht lesbar: die eingebauten Bilder werden gezeigt.";
inline constexpr std::string_view kFolderEmpty =
    "Bilderordner \"%s\" enthält keine Bilder, die gezeigt werden können: die eingebauten "
    "Bilder werden gezeigt.";
inline constexpr std::string_view kFolderNotText =
    "%s ist kein Text: die eingebauten Bilder werden gezeigt.";
inline constexpr std::string_view kFolderBack = "Bilderordner \"%s\" ist wieder da.";
// The settings dialog's picture folder: the two choices, the chooser's title, and what is said
// under the field about a folder that cannot be used.
inline constexpr std::string_view kPicturesBuiltIn = "Die mitgelieferten Bilder";
inline constexpr std::string_view kPicturesFromFolder = "Die Bilder eines Ordners";
inline constexpr std::string_view kChooseFolderTitle = "Bilderordner wählen";
inline constexpr std::string_view kFolderNotGiven = "Bitte einen Ordner angeben.";
inline constexpr std::string_view kFolderMissing = "Diesen Ordner gibt es nicht.";
inline constexpr std::string_view kFolderNotReadable = "Dieser Ordner kann nicht gelesen werden.";
inline constexpr std::string_view kChooserUnavailable =
    "Die Ordnerauswahl kann nicht geöffnet werden. %s";
inline constexpr std::string_view kPageNotShown = "Seite wird nicht angezeigt: %s";
inline constexpr std::string_view kTempFolderUnusable =
    "Temp-Ordner \"%s\" ist nicht verwendbar. %s";
inline constexpr std::string_view kNoDisplaySet =
    "Keine X-Anzeige: die Umgebungsvariable DISPLAY ist nicht gesetzt.";
inline constexpr std::string_view kDisplayUnreachable =
    "Die X-Anzeige \"%s\" ist nicht erreichbar.";
inline constexpr std::string_view kJournalUnusable =
    "Wiederherstellungsdatei \"%s\" kann nicht geschrieben werden (%s): die Vorführung lässt "
    "die Werte anderer Programme unverändert.";
inline constexpr std::string_view kJournalUnreadable =
    "Wiederherstellungsdatei \"%s\" ist unlesbar und bleibt unverändert.";
inline constexpr std::string_view kRecoveryIncomplete =
    "Wiederherstellung aus \"%s\" unvollständig, nächster Versuch beim nächsten Start: %s";
inline constexpr std::string_view kDisplayLost =
    "Die Verbindung zur X-Anzeige ist verloren: die Vorführung endet.";
inline constexpr std::string_view kNoSuchWindow = "Das Fenster %s existiert nicht.";
inline constexpr std::string_view kWaylandUnreachable =
    "Der Wayland-Compositor \"%s\" ist nicht erreichbar.";
inline constexpr std::string_view kNoLayerShell =
    "Der Wayland-Compositor bietet kein wlr-layer-shell: die Vorführung läuft in "
    "Vollbildfenstern.";
inline constexpr std::string_view kNoShowLock =
    "Keine Sperre neben dem Socket von \"%s\" (kein privater Ordner): eine zweite Vorführung auf "
    "diesem Desktop wird nicht erkannt.";
inline constexpr std::string_view kWaylandLost =
    "Die Verbindung zum Wayland-Compositor ist verloren: die Vorführung endet.";
inline constexpr std::string_view kPreviewNeedsX11 =
    "Die Vorschau zeigt sich im X11-Fenster %s, doch es gibt keine X-Anzeige (DISPLAY ist nicht "
    "gesetzt).";
}  // namespace msg

// Replaces each %s or %d of fmt, in order, by the next argument.
std::string Format(std::string_view fmt, std::initializer_list<std::string_view> args);
std::string Format(std::string_view fmt, std::string_view arg);
std::string Format(std::string_view fmt, long long arg);

// Base of every error the system raises; ClassName() is what an error report names.
class Exception : public std::runtime_error {
 public:
  // Notes the code that raises the error: the return address into whoever constructs it, which
  // is the raising code itself (the classes below construct it inline).
  [[gnu::noinline]] explicit Exception(const std::string& what);
  // An error that names no code: address nullptr.
  Exception(const std::string& what, const void* address)
      : std::runtime_error(what), address_(address) {}
  virtual const char* ClassName() const noexcept { return "Exception"; }
  // Where the code that raised it runs; nullptr when unknown.
  const void* Address() const noexcept { return address_; }

 private:
  const void* address_;
};

// Name names a class, which takes no parentheses. Its constructor is always inlined into the
// raising code, so that the base notes that code's address at any optimisation.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define BRELINDE_EXCEPTION(Name)                                                       \
  class Name : public Exception {                                                      \
   public:                                                                             \
    [[gnu::always_inline]] explicit Name(const std::string& what) : Exception(what) {} \
    const char* ClassName() const noexcept override { return #Name; }                  \
  }
// NOLINTEND(bugprone-macro-parentheses)

BRELINDE_EXCEPTION(EConvertError);       // text that is not an integer
BRELINDE_EXCEPTION(ERegistryException);  // registry reads and writes
BRELINDE_EXCEPTION(EFCreateError);       // a file that cannot be created
BRELINDE_EXCEPTION(EResNotFound);        // a resource id the program does not carry
BRELINDE_EXCEPTION(EJPEG);               // the JPEG reader refused the data
BRELINDE_EXCEPTION(EInOutError);         // a folder or file the system cannot use
BRELINDE_EXCEPTION(EWindowError);        // a window handle that names no window

#undef BRELINDE_EXCEPTION

// The report of an error that stops start-up: class, module, the code address where there is one,
// then the message.
std::string StartUpErrorReport(const Exception& e, std::string_view module);

// A code address as the program's own file places it, in hexadecimal (on Windows the address at
// the file's preferred base, as its disassembly and link map show it; elsewhere the offset in
// its file, as addr2line takes it), whatever base the loader chose. Empty when the address lies
// in no loaded file. Each system's services define it.
std::string CodeAddressText(const void* address);

}  // namespace brelinde
