<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CatalogCredentials</name>
    <message>
        <source>No user name and password are stored for %1.</source>
        <translation>Für %1 sind kein Benutzername und kein Passwort gespeichert.</translation>
    </message>
    <message>
        <source>The desktop has no secret store to keep the password of %1 in; it will be asked for each time.</source>
        <translation>Die Arbeitsumgebung hat keinen Schlüsselbund für das Passwort von %1; es wird jedes Mal erfragt.</translation>
    </message>
    <message>
        <source>The secret store did not answer for %1: %2</source>
        <translation>Der Schlüsselbund hat für %1 nicht geantwortet: %2</translation>
    </message>
</context>
<context>
    <name>CatalogFault</name>
    <message>
        <source>%1 did not answer within %2 seconds.</source>
        <translation>%1 hat nicht innerhalb von %2 Sekunden geantwortet.</translation>
    </message>
    <message>
        <source>the handshake failed</source>
        <translation>der Verbindungsaufbau ist gescheitert</translation>
    </message>
    <message>
        <source>The secure connection to %1 was refused: %2. Nothing was fetched from it.</source>
        <translation>Die sichere Verbindung zu %1 wurde abgelehnt: %2. Es wurde nichts von dort geladen.</translation>
    </message>
    <message>
        <source>%1 asks for a user name and password, or refused the ones given (401).</source>
        <translation>%1 verlangt einen Benutzernamen und ein Passwort oder hat die angegebenen abgelehnt (401).</translation>
    </message>
    <message>
        <source>%1 does not allow access to %2 (403).</source>
        <translation>%1 erlaubt keinen Zugriff auf %2 (403).</translation>
    </message>
    <message>
        <source>%1 has nothing at %2 (404).</source>
        <translation>%1 hat nichts unter %2 (404).</translation>
    </message>
    <message>
        <source>%1 failed to answer (%2); try again later.</source>
        <translation>%1 konnte nicht antworten (%2); versuchen Sie es später noch einmal.</translation>
    </message>
    <message>
        <source>%1 refused the request (%2).</source>
        <translation>%1 hat die Anfrage abgelehnt (%2).</translation>
    </message>
    <message>
        <source>%1 refused the connection: is the server running?</source>
        <translation>%1 hat die Verbindung abgelehnt: Läuft der Server?</translation>
    </message>
    <message>
        <source>%1 could not be found.</source>
        <translation>%1 wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The connection to %1 was cut before the whole answer arrived.</source>
        <translation>Die Verbindung zu %1 brach ab, bevor die ganze Antwort ankam.</translation>
    </message>
    <message>
        <source>Only http and https addresses can be opened, not %1.</source>
        <translation>Nur http- und https-Adressen können geöffnet werden, nicht %1.</translation>
    </message>
    <message>
        <source>%1 sent the request round too many or unsafe redirections.</source>
        <translation>%1 hat die Anfrage über zu viele oder unsichere Umleitungen geschickt.</translation>
    </message>
    <message>
        <source>Fetching %1 failed (error %2).</source>
        <translation>%1 konnte nicht geladen werden (Fehler %2).</translation>
    </message>
</context>
<context>
    <name>CatalogPanel</name>
    <message>
        <source>No catalog added</source>
        <translation>Kein Katalog hinzugefügt</translation>
    </message>
    <message>
        <source>Add…</source>
        <translation>Hinzufügen …</translation>
    </message>
    <message>
        <source>Add a catalog by its name and address</source>
        <translation>Einen Katalog mit Namen und Adresse hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Search this catalog</source>
        <translation>Diesen Katalog durchsuchen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Save to Library…</source>
        <translation>In Bibliothek speichern …</translation>
    </message>
    <message>
        <source>Add Catalog</source>
        <translation>Katalog hinzufügen</translation>
    </message>
    <message>
        <source>Name of the catalog:</source>
        <translation>Name des Katalogs:</translation>
    </message>
    <message>
        <source>Address of its catalog feed (http:// or https://):</source>
        <translation>Adresse seines Katalog-Feeds (http:// oder https://):</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen …</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>%1 asks for a user name:</source>
        <translation>%1 verlangt einen Benutzernamen:</translation>
    </message>
    <message>
        <source>%1 asks for a user name and password.</source>
        <translation>%1 verlangt einen Benutzernamen und ein Passwort.</translation>
    </message>
    <message>
        <source>Password for %1 at %2:</source>
        <translation>Passwort für %1 bei %2:</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>Wird gesucht …</translation>
    </message>
    <message>
        <source>The catalog&apos;s next page is a comic file, not a feed.</source>
        <translation>Die nächste Seite des Katalogs ist eine Comic-Datei, kein Feed.</translation>
    </message>
</context>
<context>
    <name>CatalogReader</name>
    <message>
        <source>Download canceled.</source>
        <translation>Herunterladen abgebrochen.</translation>
    </message>
    <message>
        <source>Downloading %1… %2 KB</source>
        <translation>%1 wird heruntergeladen … %2 KB</translation>
    </message>
    <message>
        <source>&quot;%1&quot; offers no format the reader opens (cbz, cbr, cb7, cbt or pdf).</source>
        <translation>„%1“ bietet kein Format, das der Leser öffnet (cbz, cbr, cb7, cbt oder pdf).</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no comic file to save.</source>
        <translation>„%1“ hat keine Comic-Datei zum Speichern.</translation>
    </message>
    <message>
        <source>Save &quot;%1&quot; to Library</source>
        <translation>„%1“ in Bibliothek speichern</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Downloading %1…</source>
        <translation>%1 wird heruntergeladen …</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was downloaded but cannot be read: %2</source>
        <translation>„%1“ wurde heruntergeladen, kann aber nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>the file is damaged</source>
        <translation>die Datei ist beschädigt</translation>
    </message>
    <message>
        <source>Saved as %1.</source>
        <translation>Gespeichert als %1.</translation>
    </message>
</context>
<context>
    <name>CatalogSettings</name>
    <message>
        <source>The catalogs could not be saved in %1: %2</source>
        <translation>Die Kataloge konnten nicht in %1 gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>CatalogTransfers</name>
    <message>
        <source>This catalog offers no search.</source>
        <translation>Dieser Katalog bietet keine Suche.</translation>
    </message>
    <message>
        <source>This entry offers no format the reader opens (cbz, cbr, cb7, cbt or pdf).</source>
        <translation>Dieser Eintrag bietet kein Format, das der Leser öffnet (cbz, cbr, cb7, cbt oder pdf).</translation>
    </message>
    <message>
        <source>The download cache %1 cannot be written: %2.</source>
        <translation>In den Download-Zwischenspeicher %1 kann nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <source>Only http and https addresses can be opened, not &quot;%1&quot;.</source>
        <translation>Nur http- und https-Adressen können geöffnet werden, nicht „%1“.</translation>
    </message>
    <message>
        <source>The server sent %1 instead of the announced %2 comic.</source>
        <translation>Der Server hat %1 statt des angekündigten %2-Comics geschickt.</translation>
    </message>
    <message>
        <source>The download could not be written to the cache: %1.</source>
        <translation>Der Download konnte nicht in den Zwischenspeicher geschrieben werden: %1.</translation>
    </message>
    <message>
        <source>The server&apos;s answer is larger than %1 MB; it was not read.</source>
        <translation>Die Antwort des Servers ist größer als %1 MB; sie wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>Canceled.</source>
        <translation>Abgebrochen.</translation>
    </message>
    <message>
        <source>%1 sent a web page instead of a catalog feed; is this the catalog&apos;s address?</source>
        <translation>%1 hat eine Webseite statt eines Katalog-Feeds geschickt; ist das die Adresse des Katalogs?</translation>
    </message>
    <message>
        <source>The download from %1 was cut short: %2 of %3 bytes arrived.</source>
        <translation>Der Download von %1 brach ab: %2 von %3 Bytes kamen an.</translation>
    </message>
    <message>
        <source>The picture from %1 could not be read: %2.</source>
        <translation>Das Bild von %1 konnte nicht gelesen werden: %2.</translation>
    </message>
</context>
<context>
    <name>ComicOpenReport</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Could not open “%1”.</source>
        <translation>„%1“ konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 comics could not be opened.</source>
        <translation>%1 Comics konnten nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>ComicPasswordPrompt</name>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Wrong password for “%1”.</source>
        <translation>Falsches Passwort für „%1“.</translation>
    </message>
    <message>
        <source>“%1” is protected by a password.</source>
        <translation>„%1“ ist durch ein Passwort geschützt.</translation>
    </message>
</context>
<context>
    <name>ComicView</name>
    <message>
        <source>The file no longer exists.</source>
        <translation>Die Datei existiert nicht mehr.</translation>
    </message>
    <message>
        <source>The page could not be read.</source>
        <translation>Die Seite konnte nicht gelesen werden.</translation>
    </message>
</context>
<context>
    <name>ComicViewWidget</name>
    <message>
        <source>Show the pages one under another</source>
        <translation>Die Seiten untereinander zeigen</translation>
    </message>
</context>
<context>
    <name>ComicViewer</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Browse the pages of the comic</source>
        <translation>Die Seiten des Comics durchblättern</translation>
    </message>
    <message>
        <source>...</source>
        <translation>…</translation>
    </message>
    <message>
        <source>Show one page at a time</source>
        <translation>Eine Seite auf einmal zeigen</translation>
    </message>
    <message>
        <source>Show two pages at a time</source>
        <translation>Zwei Seiten auf einmal zeigen</translation>
    </message>
    <message>
        <source>Magnify the highlighted area with the mouse</source>
        <translation>Den markierten Bereich mit der Maus vergrößern</translation>
    </message>
    <message>
        <source>Magnify</source>
        <translation>Lupe</translation>
    </message>
    <message>
        <source>4X</source>
        <translation>4×</translation>
    </message>
    <message>
        <source>1X</source>
        <translation>1×</translation>
    </message>
</context>
<context>
    <name>ContinueReadingMenu</name>
    <message>
        <source>Continue Reading</source>
        <translation>Weiterlesen</translation>
    </message>
    <message>
        <source>No comic in progress</source>
        <translation>Kein Comic angefangen</translation>
    </message>
    <message>
        <source>page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>page %1</source>
        <translation>Seite %1</translation>
    </message>
</context>
<context>
    <name>DesktopComicUtilities</name>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Failed to save personal settings. Continuing without saving.</source>
        <translation>Die persönlichen Einstellungen konnten nicht gespeichert werden. Es wird ohne Speichern fortgefahren.</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
</context>
<context>
    <name>DesktopSettings</name>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Could not save the pages you reached and the recent comics to
%1

They will be forgotten when the program closes. Check that the folder exists, is a folder, and that you may write to it and to the file, and that the disk is not full.</source>
        <translation>Die erreichten Seiten und die zuletzt gelesenen Comics konnten nicht gespeichert werden in
%1

Sie gehen verloren, wenn das Programm beendet wird. Prüfen Sie, ob der Ordner existiert und wirklich ein Ordner ist, ob Sie in ihn und in die Datei schreiben dürfen und ob der Datenträger nicht voll ist.</translation>
    </message>
</context>
<context>
    <name>KeyBindingsPage</name>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Add Key</source>
        <translation>Taste hinzufügen</translation>
    </message>
    <message>
        <source>Remove Keys</source>
        <translation>Tasten entfernen</translation>
    </message>
    <message>
        <source>Defaults</source>
        <translation>Standardwerte</translation>
    </message>
    <message>
        <source>New key:</source>
        <translation>Neue Taste:</translation>
    </message>
    <message>
        <source>%1 is already the key of &quot;%2&quot;. Take it away from there first.</source>
        <translation>%1 ist bereits die Taste für „%2“. Entfernen Sie sie dort zuerst.</translation>
    </message>
</context>
<context>
    <name>KeyMap</name>
    <message>
        <source>Forward</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Vorige Seite</translation>
    </message>
    <message>
        <source>Page Right</source>
        <translation>Seite nach rechts</translation>
    </message>
    <message>
        <source>Turn toward the right (back in right-to-left reading)</source>
        <translation>Nach rechts blättern (zurück beim Lesen von rechts nach links)</translation>
    </message>
    <message>
        <source>Page Left</source>
        <translation>Seite nach links</translation>
    </message>
    <message>
        <source>Turn toward the left (forward in right-to-left reading)</source>
        <translation>Nach links blättern (vorwärts beim Lesen von rechts nach links)</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Erste Seite</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>Erste Seite</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Letzte Seite</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>Letzte Seite</translation>
    </message>
    <message>
        <source>Go to Page...</source>
        <translation>Gehe zu Seite …</translation>
    </message>
    <message>
        <source>Go to a page</source>
        <translation>Zu einer Seite gehen</translation>
    </message>
    <message>
        <source>One Page</source>
        <translation>Eine Seite</translation>
    </message>
    <message>
        <source>One page view</source>
        <translation>Einzelseitenansicht</translation>
    </message>
    <message>
        <source>Two Pages</source>
        <translation>Zwei Seiten</translation>
    </message>
    <message>
        <source>Two page horizontal view</source>
        <translation>Doppelseitenansicht nebeneinander</translation>
    </message>
    <message>
        <source>Continuous</source>
        <translation>Fortlaufend</translation>
    </message>
    <message>
        <source>Continuous view, pages one under another</source>
        <translation>Fortlaufende Ansicht, Seiten untereinander</translation>
    </message>
    <message>
        <source>Fit Width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>Fit to width</source>
        <translation>An die Breite anpassen</translation>
    </message>
    <message>
        <source>Fit Height</source>
        <translation>Höhe</translation>
    </message>
    <message>
        <source>Fit to height</source>
        <translation>An die Höhe anpassen</translation>
    </message>
    <message>
        <source>Fit All</source>
        <translation>Ganz</translation>
    </message>
    <message>
        <source>Fit to width and height</source>
        <translation>An Breite und Höhe anpassen</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Reset Zoom</source>
        <translation>Zoom zurücksetzen</translation>
    </message>
    <message>
        <source>Reset the zoom</source>
        <translation>Den Zoom zurücksetzen</translation>
    </message>
    <message>
        <source>Right to Left</source>
        <translation>Rechts nach links</translation>
    </message>
    <message>
        <source>Read this comic right to left</source>
        <translation>Diesen Comic von rechts nach links lesen</translation>
    </message>
    <message>
        <source>Spread Offset</source>
        <translation>Doppelseiten versetzen</translation>
    </message>
    <message>
        <source>Shift this comic&apos;s spreads by one page</source>
        <translation>Die Doppelseiten dieses Comics um eine Seite verschieben</translation>
    </message>
    <message>
        <source>Magnifier</source>
        <translation>Lupe</translation>
    </message>
    <message>
        <source>Show/hide the magnifying lens</source>
        <translation>Die Lupe zeigen/ausblenden</translation>
    </message>
    <message>
        <source>Page Browser</source>
        <translation>Seitenübersicht</translation>
    </message>
    <message>
        <source>Show/hide the page browser</source>
        <translation>Die Seitenübersicht zeigen/ausblenden</translation>
    </message>
    <message>
        <source>Crop Borders</source>
        <translation>Ränder abschneiden</translation>
    </message>
    <message>
        <source>Crop white or black page borders</source>
        <translation>Weiße oder schwarze Seitenränder abschneiden</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>Nach rechts drehen</translation>
    </message>
    <message>
        <source>Turn the pages a quarter clockwise</source>
        <translation>Die Seiten eine Vierteldrehung im Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>Nach links drehen</translation>
    </message>
    <message>
        <source>Turn the pages a quarter counter-clockwise</source>
        <translation>Die Seiten eine Vierteldrehung gegen den Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Enter/exit full screen</source>
        <translation>Vollbild ein/aus</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Öffnen</translation>
    </message>
    <message>
        <source>Open a comic file directly</source>
        <translation>Eine Comic-Datei direkt öffnen</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Zuletzt</translation>
    </message>
    <message>
        <source>Open the recent list</source>
        <translation>Die Liste der zuletzt gelesenen Comics öffnen</translation>
    </message>
    <message>
        <source>Search Libraries</source>
        <translation>Bibliotheken durchsuchen</translation>
    </message>
    <message>
        <source>Search your library</source>
        <translation>Ihre Bibliothek durchsuchen</translation>
    </message>
    <message>
        <source>&amp;Libraries</source>
        <translation>&amp;Bibliotheken</translation>
    </message>
    <message>
        <source>Show/hide your library</source>
        <translation>Ihre Bibliothek zeigen/ausblenden</translation>
    </message>
    <message>
        <source>Tabs</source>
        <translation>Reiter</translation>
    </message>
    <message>
        <source>Show/hide comic tabs</source>
        <translation>Comic-Reiter zeigen/ausblenden</translation>
    </message>
    <message>
        <source>Next Tab</source>
        <translation>Nächster Reiter</translation>
    </message>
    <message>
        <source>Switch between comic tabs</source>
        <translation>Zwischen Comic-Reitern wechseln</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Show the options dialog</source>
        <translation>Die Einstellungen zeigen</translation>
    </message>
    <message>
        <source>Close Tab</source>
        <translation>Reiter schließen</translation>
    </message>
    <message>
        <source>Close the selected comic</source>
        <translation>Den gewählten Comic schließen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Viewing</source>
        <translation>Anzeige</translation>
    </message>
    <message>
        <source>Windows</source>
        <translation>Fenster</translation>
    </message>
</context>
<context>
    <name>LibraryCoverPreview</name>
    <message>
        <source>Loading Preview</source>
        <translation>Vorschau wird geladen</translation>
    </message>
    <message>
        <source>Preview Failed</source>
        <translation>Vorschau fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>LibraryMessages</name>
    <message>
        <source>The file no longer exists.</source>
        <translation>Die Datei existiert nicht mehr.</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Die Datei ist leer.</translation>
    </message>
    <message>
        <source>This is not a comic archive.</source>
        <translation>Dies ist kein Comic-Archiv.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Zugriff verweigert.</translation>
    </message>
    <message>
        <source>The file could not be opened.</source>
        <translation>Die Datei konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The file could not be loaded.</source>
        <translation>Die Datei konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>The file could not be read.</source>
        <translation>Die Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The archive could not be read.</source>
        <translation>Das Archiv konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The archive is corrupted.</source>
        <translation>Das Archiv ist beschädigt.</translation>
    </message>
    <message>
        <source>The archive needs more memory than a page may use.</source>
        <translation>Das Archiv braucht mehr Speicher, als eine Seite belegen darf.</translation>
    </message>
    <message>
        <source>The page is larger than a page may be.</source>
        <translation>Die Seite ist größer, als eine Seite sein darf.</translation>
    </message>
    <message>
        <source>The page does not exist.</source>
        <translation>Die Seite existiert nicht.</translation>
    </message>
    <message>
        <source>The file is not loaded or contains no images.</source>
        <translation>Die Datei ist nicht geladen oder enthält keine Bilder.</translation>
    </message>
    <message>
        <source>The file extension was not recognized as a valid format.</source>
        <translation>Die Dateiendung gehört zu keinem bekannten Format.</translation>
    </message>
    <message>
        <source>The file path cannot be empty.</source>
        <translation>Der Dateipfad darf nicht leer sein.</translation>
    </message>
    <message>
        <source>Could not move to next file.</source>
        <translation>Die nächste Datei im Archiv konnte nicht erreicht werden.</translation>
    </message>
    <message>
        <source>Wrong password.</source>
        <translation>Falsches Passwort.</translation>
    </message>
    <message>
        <source>The library already exists.</source>
        <translation>Die Bibliothek existiert bereits.</translation>
    </message>
    <message>
        <source>The file could not be opened for write.</source>
        <translation>Die Datei konnte nicht zum Schreiben geöffnet werden.</translation>
    </message>
    <message>
        <source>A catalog needs a name.</source>
        <translation>Ein Katalog braucht einen Namen.</translation>
    </message>
    <message>
        <source>A catalog&apos;s address starts with http:// or https://.</source>
        <translation>Die Adresse eines Katalogs beginnt mit http:// oder https://.</translation>
    </message>
    <message>
        <source>Give the user name and password when asked, not in the address: the address is saved as it is.</source>
        <translation>Geben Sie Benutzername und Passwort an, wenn danach gefragt wird, nicht in der Adresse: Die Adresse wird so gespeichert, wie sie ist.</translation>
    </message>
    <message>
        <source>There is already a catalog named &quot;%1&quot;.</source>
        <translation>Es gibt bereits einen Katalog namens „%1“.</translation>
    </message>
    <message>
        <source>This catalog is already added as &quot;%1&quot;.</source>
        <translation>Dieser Katalog ist bereits als „%1“ hinzugefügt.</translation>
    </message>
    <message>
        <source>The download was removed from %1 while it arrived.</source>
        <translation>Der Download wurde aus %1 entfernt, während er ankam.</translation>
    </message>
    <message>
        <source>The server announced a %1 but sent %2.</source>
        <translation>Der Server hat %1 angekündigt, aber %2 geschickt.</translation>
    </message>
    <message>
        <source>The download could not be stored in %1: %2.</source>
        <translation>Der Download konnte nicht in %1 abgelegt werden: %2.</translation>
    </message>
    <message>
        <source>The comic could not be copied into %1: %2.</source>
        <translation>Der Comic konnte nicht nach %1 kopiert werden: %2.</translation>
    </message>
    <message>
        <source>The comic could not be saved into %1: too many files of that name.</source>
        <translation>Der Comic konnte nicht in %1 gespeichert werden: zu viele Dateien dieses Namens.</translation>
    </message>
    <message>
        <source>The comic could not be saved into %1: %2.</source>
        <translation>Der Comic konnte nicht in %1 gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>The catalog feed is damaged (%1); nothing in it can be shown.</source>
        <translation>Der Katalog-Feed ist beschädigt (%1); nichts darin kann gezeigt werden.</translation>
    </message>
    <message numerus="yes">
        <source>%n entries were left out: no link to open.</source>
        <translation>
            <numerusform>%n Eintrag wurde ausgelassen: kein Link zum Öffnen.</numerusform>
            <numerusform>%n Einträge wurden ausgelassen: kein Link zum Öffnen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries have no title.</source>
        <translation>
            <numerusform>%n Eintrag hat keinen Titel.</numerusform>
            <numerusform>%n Einträge haben keinen Titel.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The catalog feed is damaged (%1); showing the %n entries before the damage.</source>
        <translation>
            <numerusform>Der Katalog-Feed ist beschädigt (%1); gezeigt wird der %n Eintrag vor dem Schaden.</numerusform>
            <numerusform>Der Katalog-Feed ist beschädigt (%1); gezeigt werden die %n Einträge vor dem Schaden.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LibraryViewClass</name>
    <message>
        <source>Libraries</source>
        <translation>Bibliotheken</translation>
    </message>
    <message>
        <source>Refresh the libraries</source>
        <translation>Die Bibliotheken aktualisieren</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Add a library</source>
        <translation>Eine Bibliothek hinzufügen</translation>
    </message>
    <message>
        <source>Add Library</source>
        <translation>Bibliothek hinzufügen</translation>
    </message>
    <message>
        <source>Remove the selected library</source>
        <translation>Die ausgewählte Bibliothek entfernen</translation>
    </message>
    <message>
        <source>Remove Library</source>
        <translation>Bibliothek entfernen</translation>
    </message>
    <message>
        <source>Export the list of library comics to a text file</source>
        <translation>Die Liste der Comics der Bibliothek in eine Textdatei exportieren</translation>
    </message>
    <message>
        <source>&amp;Export Comic List</source>
        <translation>Comic-Liste &amp;exportieren</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>No Selection</source>
        <translation>Keine Auswahl</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Öffnen</translation>
    </message>
    <message>
        <source>Open the eComic file</source>
        <translation>Die Comic-Datei öffnen</translation>
    </message>
    <message>
        <source>&amp;Add Library</source>
        <translation>Bibliothek &amp;hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove Library</source>
        <translation>Bibliothek &amp;entfernen</translation>
    </message>
    <message>
        <source>&amp;Refresh Libraries</source>
        <translation>Bibliotheken &amp;aktualisieren</translation>
    </message>
    <message>
        <source>Refresh all libraries</source>
        <translation>Alle Bibliotheken aktualisieren</translation>
    </message>
    <message>
        <source>Export the list of library comics</source>
        <translation>Die Liste der Comics der Bibliothek exportieren</translation>
    </message>
    <message>
        <source>&amp;Copy Comic Name</source>
        <translation>Comic-Namen &amp;kopieren</translation>
    </message>
    <message>
        <source>Copy the comic name to the clipboard</source>
        <translation>Den Namen des Comics in die Zwischenablage kopieren</translation>
    </message>
</context>
<context>
    <name>LibraryViewContent</name>
    <message>
        <source>The library folder is not available.</source>
        <translation>Der Ordner der Bibliothek ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Gelesen</translation>
    </message>
    <message>
        <source>page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>page %1</source>
        <translation>Seite %1</translation>
    </message>
    <message>
        <source>No Preview</source>
        <translation>Keine Vorschau</translation>
    </message>
    <message>
        <source>Re&amp;scan Libraries</source>
        <translation>Bibliotheken neu &amp;einlesen</translation>
    </message>
    <message>
        <source>Read every library folder again</source>
        <translation>Jeden Bibliotheksordner erneut einlesen</translation>
    </message>
    <message>
        <source>By &amp;Series</source>
        <translation>Nach &amp;Serie</translation>
    </message>
    <message>
        <source>Show the comics by series, volume and number instead of by folder</source>
        <translation>Die Comics nach Serie, Band und Nummer statt nach Ordner zeigen</translation>
    </message>
    <message>
        <source>Comic Library Folder</source>
        <translation>Ordner der Comic-Bibliothek</translation>
    </message>
    <message>
        <source>Library Name</source>
        <translation>Name der Bibliothek</translation>
    </message>
    <message>
        <source>Name of the library:</source>
        <translation>Name der Bibliothek:</translation>
    </message>
    <message>
        <source>Name Empty</source>
        <translation>Name fehlt</translation>
    </message>
    <message>
        <source>&lt;br /&gt;The name cannot be empty.&lt;br /&gt;</source>
        <translation>&lt;br /&gt;Der Name darf nicht leer sein.&lt;br /&gt;</translation>
    </message>
    <message>
        <source>Library Already Exists</source>
        <translation>Bibliothek existiert bereits</translation>
    </message>
    <message>
        <source>Invalid Selection</source>
        <translation>Ungültige Auswahl</translation>
    </message>
    <message>
        <source>Select a single library or file.</source>
        <translation>Wählen Sie eine einzelne Bibliothek oder Datei aus.</translation>
    </message>
    <message>
        <source>Remove Library</source>
        <translation>Bibliothek entfernen</translation>
    </message>
    <message>
        <source>Are you sure you want to remove %1?</source>
        <translation>Möchten Sie %1 wirklich entfernen?</translation>
    </message>
    <message>
        <source>Export Comic List</source>
        <translation>Comic-Liste exportieren</translation>
    </message>
    <message>
        <source>Export Completed</source>
        <translation>Export abgeschlossen</translation>
    </message>
    <message>
        <source>&lt;br /&gt;The comic file list save was successful.&lt;br /&gt;</source>
        <translation>&lt;br /&gt;Die Liste der Comic-Dateien wurde gespeichert.&lt;br /&gt;</translation>
    </message>
    <message>
        <source>Export Failed</source>
        <translation>Export fehlgeschlagen</translation>
    </message>
    <message>
        <source>&lt;br /&gt;The file failed to be saved.&lt;br /&gt;</source>
        <translation>&lt;br /&gt;Die Datei konnte nicht gespeichert werden.&lt;br /&gt;</translation>
    </message>
    <message>
        <source>Text Files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>&amp;Continue</source>
        <translation>&amp;Weiterlesen</translation>
    </message>
    <message>
        <source>Comics opened and not finished, the last read first</source>
        <translation>Angefangene und nicht beendete Comics, der zuletzt gelesene zuerst</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Libraries</source>
        <translation>Bibliotheken</translation>
    </message>
    <message>
        <source>Scanning Comics: %L1 comics…</source>
        <translation>Comics werden gesucht: %L1 Comics …</translation>
    </message>
    <message>
        <source>The specified file is not a recognized comic file.</source>
        <translation>Die angegebene Datei ist keine bekannte Comic-Datei.</translation>
    </message>
    <message>
        <source>Open Comic</source>
        <translation>Comic öffnen</translation>
    </message>
    <message>
        <source>Comic Files (*.cbz *.zip *.cbr *.rar *.cb7 *.7z *.cbt *.tar *.pdf)</source>
        <translation>Comic-Dateien (*.cbz *.zip *.cbr *.rar *.cb7 *.7z *.cbt *.tar *.pdf)</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Not viewing a comic</source>
        <translation>Kein Comic geöffnet</translation>
    </message>
    <message>
        <source>---</source>
        <translation>---</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Datei: %1</translation>
    </message>
    <message>
        <source>Page: %1%2 of %3</source>
        <translation>Seite: %1%2 von %3</translation>
    </message>
    <message>
        <source>No pages</source>
        <translation>Keine Seiten</translation>
    </message>
    <message>
        <source>Library: %1 comic(s)</source>
        <translation>Bibliothek: %1 Comic(s)</translation>
    </message>
    <message>
        <source>Catalogs</source>
        <translation>Kataloge</translation>
    </message>
</context>
<context>
    <name>MainWindowClass</name>
    <message>
        <source>Tessarine Desktop :: {VERSION} :: Velloran Comics</source>
        <translation>Tessarine Desktop :: {VERSION} :: Velloran Comics</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Tool Bar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Öffnen</translation>
    </message>
    <message>
        <source>Open a comic file</source>
        <translation>Eine Comic-Datei öffnen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Quit Tessarine</source>
        <translation>Tessarine beenden</translation>
    </message>
    <message>
        <source>&amp;Libraries</source>
        <translation>&amp;Bibliotheken</translation>
    </message>
    <message>
        <source>Show and hide your libraries</source>
        <translation>Ihre Bibliotheken zeigen oder ausblenden</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Collapse the tool bar</source>
        <translation>Die Werkzeugleiste verkleinern</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Zeigen</translation>
    </message>
    <message>
        <source>Restore the tool bar size</source>
        <translation>Die Werkzeugleiste wieder in voller Größe zeigen</translation>
    </message>
    <message>
        <source>Tabs</source>
        <translation>Reiter</translation>
    </message>
    <message>
        <source>Show and hide the comic selection tabs</source>
        <translation>Die Reiter der geöffneten Comics zeigen oder ausblenden</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Zuletzt</translation>
    </message>
    <message>
        <source>Recently viewed comics</source>
        <translation>Zuletzt gelesene Comics</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Open the options for Tessarine</source>
        <translation>Die Einstellungen von Tessarine öffnen</translation>
    </message>
    <message>
        <source>&amp;Catalogs</source>
        <translation>&amp;Kataloge</translation>
    </message>
    <message>
        <source>Show and hide the catalogs of comic servers</source>
        <translation>Die Kataloge von Comic-Servern zeigen oder ausblenden</translation>
    </message>
</context>
<context>
    <name>Options</name>
    <message>
        <source>Options</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Viewing</source>
        <translation>Anzeige</translation>
    </message>
    <message>
        <source>Default page view : </source>
        <translation>Standard-Seitenansicht: </translation>
    </message>
    <message>
        <source>1 Page</source>
        <translation>1 Seite</translation>
    </message>
    <message>
        <source>2 Pages</source>
        <translation>2 Seiten</translation>
    </message>
    <message>
        <source>Default view state : </source>
        <translation>Standard-Einpassung: </translation>
    </message>
    <message>
        <source>Scaled</source>
        <translation>Skaliert</translation>
    </message>
    <message>
        <source>Fit to Width</source>
        <translation>An Breite anpassen</translation>
    </message>
    <message>
        <source>Fit to Height</source>
        <translation>An Höhe anpassen</translation>
    </message>
    <message>
        <source>Fit to Width and Height</source>
        <translation>An Breite und Höhe anpassen</translation>
    </message>
    <message>
        <source>Background : </source>
        <translation>Hintergrund: </translation>
    </message>
    <message>
        <source>Thumbnail Size (pixels) : </source>
        <translation>Vorschaugröße (Pixel): </translation>
    </message>
    <message>
        <source>Page order : </source>
        <translation>Seitenreihenfolge: </translation>
    </message>
    <message>
        <source>Natural (2 before 10)</source>
        <translation>Natürlich (2 vor 10)</translation>
    </message>
    <message>
        <source>By name</source>
        <translation>Nach Name</translation>
    </message>
    <message>
        <source>Two-page viewing</source>
        <translation>Doppelseitenansicht</translation>
    </message>
    <message>
        <source>Pages to move : </source>
        <translation>Seiten pro Blättern: </translation>
    </message>
    <message>
        <source>Display wide pages as single page :</source>
        <translation>Breite Seiten einzeln anzeigen:</translation>
    </message>
    <message>
        <source>Check for a new version at start-up</source>
        <translation>Beim Start nach einer neuen Version suchen</translation>
    </message>
    <message>
        <source>Reopen comics at start</source>
        <translation>Comics beim Start wieder öffnen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Continuous</source>
        <translation>Fortlaufend</translation>
    </message>
    <message>
        <source>Crop white or black page borders</source>
        <translation>Weiße oder schwarze Seitenränder abschneiden</translation>
    </message>
    <message>
        <source>Gap between pages in the continuous view</source>
        <translation>Abstand zwischen den Seiten in der fortlaufenden Ansicht</translation>
    </message>
    <message>
        <source>Don&apos;t enlarge small pages</source>
        <translation>Kleine Seiten nicht vergrößern</translation>
    </message>
</context>
<context>
    <name>PageThumbnailDelegate</name>
    <message>
        <source>No Image</source>
        <translation>Kein Bild</translation>
    </message>
</context>
<context>
    <name>ReaderOptionsFile</name>
    <message>
        <source>it is a folder, not a file</source>
        <translation>es ein Ordner und keine Datei ist</translation>
    </message>
    <message>
        <source>it is %1 MB, far larger than any settings file</source>
        <translation>sie %1 MB groß ist, weit größer als jede Einstellungsdatei</translation>
    </message>
    <message>
        <source>it belongs to another user, who has not let you read it</source>
        <translation>sie einem anderen Benutzer gehört, der Ihnen das Lesen nicht erlaubt</translation>
    </message>
    <message>
        <source>you have no permission to read it</source>
        <translation>Sie keine Berechtigung zum Lesen haben</translation>
    </message>
    <message>
        <source>its contents could not be read</source>
        <translation>ihr Inhalt nicht gelesen werden konnte</translation>
    </message>
    <message>
        <source>Could not read the settings file
%1
because %2.

Default settings are used for now, and the file is left as it is: nothing is written over it. Changes you make are kept while the program runs and are saved once the file can be read again.

To get your settings back, make the file readable and writable by you (for example with &quot;chmod u+rw&quot;), or move it aside to start afresh.</source>
        <translation>Die Einstellungsdatei
%1
konnte nicht gelesen werden, weil %2.

Vorerst gelten die Standardeinstellungen, und die Datei bleibt unverändert: Sie wird nicht überschrieben. Ihre Änderungen bleiben erhalten, solange das Programm läuft, und werden gespeichert, sobald die Datei wieder gelesen werden kann.

Um Ihre Einstellungen zurückzubekommen, machen Sie die Datei für sich lesbar und beschreibbar (zum Beispiel mit „chmod u+rw“) oder verschieben Sie sie, um neu zu beginnen.</translation>
    </message>
    <message>
        <source>Your settings were not saved: the settings file
%1
cannot be read because %2, so it is not written over.

Your changes are kept while the program runs and are saved once the file can be read. Make it readable and writable by you, or move it aside.</source>
        <translation>Ihre Einstellungen wurden nicht gespeichert: Die Einstellungsdatei
%1
kann nicht gelesen werden, weil %2, daher wird sie nicht überschrieben.

Ihre Änderungen bleiben erhalten, solange das Programm läuft, und werden gespeichert, sobald die Datei gelesen werden kann. Machen Sie sie für sich lesbar und beschreibbar oder verschieben Sie sie.</translation>
    </message>
    <message>
        <source>Your settings were not saved: the settings file
%1
is read-only.

Your changes are kept while the program runs. To save them, make the file writable (for example with &quot;chmod u+w&quot;) and change a setting again.</source>
        <translation>Ihre Einstellungen wurden nicht gespeichert: Die Einstellungsdatei
%1
ist schreibgeschützt.

Ihre Änderungen bleiben erhalten, solange das Programm läuft. Um sie zu speichern, machen Sie die Datei beschreibbar (zum Beispiel mit „chmod u+w“) und ändern Sie erneut eine Einstellung.</translation>
    </message>
</context>
<context>
    <name>ReadingCommands</name>
    <message>
        <source>Go to Page</source>
        <translation>Gehe zu Seite</translation>
    </message>
    <message>
        <source>Page (1 to %1):</source>
        <translation>Seite (1 bis %1):</translation>
    </message>
</context>
<context>
    <name>ReadingSession</name>
    <message>
        <source>The file could not be read.</source>
        <translation>Die Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>No pages exist in the file.</source>
        <translation>Die Datei enthält keine Seiten.</translation>
    </message>
    <message>
        <source>The file no longer exists.</source>
        <translation>Die Datei existiert nicht mehr.</translation>
    </message>
</context>
<context>
    <name>RecentComicMenu</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>“%1” no longer exists.</source>
        <translation>„%1“ existiert nicht mehr.</translation>
    </message>
    <message>
        <source>Would you like to remove from the recent list?</source>
        <translation>Möchten Sie den Eintrag aus der Liste der zuletzt gelesenen Comics entfernen?</translation>
    </message>
    <message>
        <source>No recent items</source>
        <translation>Keine zuletzt gelesenen Comics</translation>
    </message>
</context>
<context>
    <name>StreamedPageSource</name>
    <message>
        <source>The catalog connection is closed.</source>
        <translation>Die Verbindung zum Katalog ist geschlossen.</translation>
    </message>
    <message>
        <source>This comic has no page %1.</source>
        <translation>Dieser Comic hat keine Seite %1.</translation>
    </message>
    <message>
        <source>The catalog did not send page %1.</source>
        <translation>Der Katalog hat Seite %1 nicht geschickt.</translation>
    </message>
</context>
<context>
    <name>TextUpdateBrowser</name>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;center&gt;Starting...&lt;/center&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;center&gt;Wird gestartet …&lt;/center&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;center&gt;Checking for latest version...&lt;/center&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;center&gt;Suche nach der neuesten Version …&lt;/center&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;center&gt;Checking for a new version is turned off in the options.&lt;/center&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;center&gt;Die Suche nach einer neuen Version ist in den Einstellungen ausgeschaltet.&lt;/center&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;center&gt;&lt;b&gt;There is new version of Tessarine (%1) available. Visit the &lt;a href=&quot;%2&quot;&gt;website&lt;/a&gt; to download the latest.&lt;/b&gt;&lt;/center&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;center&gt;&lt;b&gt;Eine neue Version von Tessarine (%1) ist verfügbar. Besuchen Sie die &lt;a href=&quot;%2&quot;&gt;Website&lt;/a&gt;, um sie herunterzuladen.&lt;/b&gt;&lt;/center&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;center&gt;Failed to check for the latest version of Tessarine.&lt;/center&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;center&gt;Die Suche nach der neuesten Version von Tessarine ist fehlgeschlagen.&lt;/center&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
</TS>
