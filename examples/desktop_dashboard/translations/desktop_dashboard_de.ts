<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>RelativeTime</name>
    <message>
        <source>just now</source>
        <translation>gerade eben</translation>
    </message>
    <message numerus="yes">
        <source>%n min ago</source>
        <translation>
            <numerusform>vor %n Min.</numerusform>
            <numerusform>vor %n Min.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n h ago</source>
        <translation>
            <numerusform>vor %n Std.</numerusform>
            <numerusform>vor %n Std.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Screenshot</name>
    <message>
        <source>the backend did not answer in time</source>
        <translation>das Backend hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>cannot write &apos;%1&apos;</source>
        <translation>&apos;%1&apos; kann nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>desktop_dashboard</name>
    <message>
        <source>Try &apos;desktop_dashboard --help&apos; for more information.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A dashboard of recipient cards, refreshed one by one or all at once (F5).

Exit status: 0 when the window was closed, or the screenshot written; 1 when the
screenshot could not be staged or written; 2 for a wrong command line.

Qt&apos;s own options, such as -style NAME, -platform NAME and -reverse, work as in every Qt application.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show cards r-1 to r-N (default 6, at most %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each backend call takes MS milliseconds (default 500).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backend cannot reach recipient ID: its refresh and every refresh-all fail (repeatable).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Like --fail, for the first call that covers ID only (repeatable).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backend&apos;s service is down: every refresh fails.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backend never answers a call that covers recipient ID: its refresh and every refresh-all (repeatable).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A refresh with no answer within MS milliseconds fails (default 30000).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recipient ID&apos;s card shows no refresh control (repeatable).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recipient ID&apos;s card shows its refresh control as an icon, not a button (repeatable).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print each backend call on stdout.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stage a scene (each --fail card failed, r-2 refreshing), write a PNG picture of the window to FILE and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: %1 [options]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--cards needs a number from 1 to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--delay-ms needs a number of 0 or more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--timeout-ms needs a number of 1 or more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--screenshot needs at least 2 cards</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>desktop_dashboard::CardDelegate</name>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Refreshing</source>
        <translation>Wird aktualisiert</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Refreshed %1</source>
        <translation>Aktualisiert %1</translation>
    </message>
    <message>
        <source>Not refreshed yet</source>
        <translation>Noch nicht aktualisiert</translation>
    </message>
</context>
<context>
    <name>desktop_dashboard::CardListModel</name>
    <message>
        <source>Idle</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Refreshing</source>
        <translation>Wird aktualisiert</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: %2, %3</source>
        <translation>%1: %2, %3</translation>
    </message>
    <message>
        <source>%1 cannot be refreshed on its own</source>
        <translation>%1 kann nicht einzeln aktualisiert werden</translation>
    </message>
    <message>
        <source>%1 is refreshing; press Escape to cancel</source>
        <translation>%1 wird aktualisiert; Esc bricht ab</translation>
    </message>
    <message>
        <source>%1 is refreshing</source>
        <translation>%1 wird aktualisiert</translation>
    </message>
    <message>
        <source>Press Space to refresh %1</source>
        <translation>Leertaste aktualisiert %1</translation>
    </message>
    <message>
        <source>Not refreshed: the refresh-all failed</source>
        <translation>Nicht aktualisiert: die Gesamtaktualisierung ist fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>desktop_dashboard::CardView</name>
    <message>
        <source>Refresh %1</source>
        <translation>%1 aktualisieren</translation>
    </message>
</context>
<context>
    <name>desktop_dashboard::DashboardWindow</name>
    <message>
        <source>Desktop dashboard</source>
        <translation>Desktop-Dashboard</translation>
    </message>
    <message>
        <source>&amp;Refresh all</source>
        <translation>&amp;Alle aktualisieren</translation>
    </message>
    <message>
        <source>Refresh every card</source>
        <translation>Jede Karte aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Cancel refresh-all</source>
        <translation>Gesamtaktualisierung abbre&amp;chen</translation>
    </message>
    <message>
        <source>Stop waiting for the refresh-all: every card shows what it showed before</source>
        <translation>Nicht länger auf die Gesamtaktualisierung warten: jede Karte zeigt wieder, was sie vorher zeigte</translation>
    </message>
    <message>
        <source>Refresh &amp;failed cards</source>
        <translation>&amp;Fehlgeschlagene Karten aktualisieren</translation>
    </message>
    <message>
        <source>Refresh every card in Error, each on its own</source>
        <translation>Jede Karte mit Fehler einzeln aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Cancel refresh</source>
        <translation>Aktualisierung a&amp;bbrechen</translation>
    </message>
    <message>
        <source>C&amp;opy message</source>
        <translation>Meldung &amp;kopieren</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>&amp;System</translation>
    </message>
    <message>
        <source>&amp;Light</source>
        <translation>&amp;Hell</translation>
    </message>
    <message>
        <source>&amp;Dark</source>
        <translation>&amp;Dunkel</translation>
    </message>
    <message>
        <source>&amp;Undo dismiss</source>
        <translation>Ausblenden &amp;rückgängig machen</translation>
    </message>
    <message>
        <source>Show the dismissed refresh-all failure again</source>
        <translation>Die ausgeblendete fehlgeschlagene Gesamtaktualisierung wieder anzeigen</translation>
    </message>
    <message>
        <source>In &amp;order of the cards</source>
        <translation>In der &amp;Reihenfolge der Karten</translation>
    </message>
    <message>
        <source>&amp;Failed first</source>
        <translation>&amp;Fehlgeschlagene zuerst</translation>
    </message>
    <message>
        <source>By &amp;id</source>
        <translation>Nach &amp;Kennung</translation>
    </message>
    <message>
        <source>Copy &amp;failed cards</source>
        <translation>Fehlgeschlagene Karten &amp;kopieren</translation>
    </message>
    <message>
        <source>Copy the id and message of every failed card, as text and CSV</source>
        <translation>Kennung und Meldung jeder fehlgeschlagenen Karte kopieren, als Text und CSV</translation>
    </message>
    <message>
        <source>&amp;Export failed cards...</source>
        <translation>Fehlgeschlagene Karten &amp;exportieren …</translation>
    </message>
    <message>
        <source>Save the id and message of every failed card as a CSV file</source>
        <translation>Kennung und Meldung jeder fehlgeschlagenen Karte als CSV-Datei speichern</translation>
    </message>
    <message>
        <source>Export failed cards</source>
        <translation>Fehlgeschlagene Karten exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>&amp;Keyboard shortcuts</source>
        <translation>&amp;Tastenkürzel</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>About the desktop dashboard</source>
        <translation>Über das Desktop-Dashboard</translation>
    </message>
    <message>
        <source>Desktop dashboard %1

Shows recipient cards and refreshes them through a slow backend, one card or all at once.</source>
        <translation>Desktop-Dashboard %1

Zeigt Empfängerkarten und aktualisiert sie über ein langsames Backend, einzeln oder alle auf einmal.</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Dashboard</source>
        <translation>&amp;Dashboard</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Sort cards</source>
        <translation>Karten &amp;sortieren</translation>
    </message>
    <message>
        <source>&amp;Theme</source>
        <translation>&amp;Farbschema</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Dashboard</source>
        <translation>Dashboard</translation>
    </message>
    <message>
        <source>More tools</source>
        <translation>Weitere Werkzeuge</translation>
    </message>
    <message>
        <source>Cards</source>
        <translation>Karten</translation>
    </message>
    <message>
        <source>Dis&amp;miss</source>
        <translation>Aus&amp;blenden</translation>
    </message>
    <message>
        <source>Hide this message until the next refresh-all (%1 brings it back)</source>
        <translation>Diese Meldung bis zur nächsten Gesamtaktualisierung ausblenden (%1 zeigt sie wieder an)</translation>
    </message>
    <message>
        <source>No cards match</source>
        <translation>Keine Karte passt</translation>
    </message>
    <message>
        <source>C&amp;lear filter</source>
        <translation>Filter &amp;leeren</translation>
    </message>
    <message>
        <source>Show every card again</source>
        <translation>Wieder alle Karten anzeigen</translation>
    </message>
    <message>
        <source>Refresh-all progress</source>
        <translation>Fortschritt der Gesamtaktualisierung</translation>
    </message>
    <message>
        <source>never</source>
        <translation>nie</translation>
    </message>
    <message>
        <source>%1 · %2 · %L3 failed · last refresh-all: %4</source>
        <translation>%1 · %2 · %L3 fehlgeschlagen · letzte Gesamtaktualisierung: %4</translation>
    </message>
    <message numerus="yes">
        <source>%Ln refreshing</source>
        <translation>
            <numerusform>%Ln wird aktualisiert</numerusform>
            <numerusform>%Ln werden aktualisiert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln cards</source>
        <translation>
            <numerusform>%Ln Karte</numerusform>
            <numerusform>%Ln Karten</numerusform>
        </translation>
    </message>
    <message>
        <source>Refresh-all failed</source>
        <translation>Gesamtaktualisierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>&amp;Retry</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Refresh every card again</source>
        <translation>Jede Karte erneut aktualisieren</translation>
    </message>
    <message>
        <source>%L1 of %L2 · %3 s</source>
        <translation>%L1 von %L2 · %3 s</translation>
    </message>
    <message>
        <source>Cannot write &apos;%1&apos;: %2</source>
        <translation>&apos;%1&apos; kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Space, Enter	Refresh the current card</source>
        <translation>Leertaste, Eingabe	Die aktuelle Karte aktualisieren</translation>
    </message>
    <message>
        <source>Arrow keys, Home, End	Move between the cards</source>
        <translation>Pfeiltasten, Pos1, Ende	Zwischen den Karten wechseln</translation>
    </message>
    <message>
        <source>Refresh-all failed: %1</source>
        <translation>Gesamtaktualisierung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>&amp;Filter cards</source>
        <translation>Karten &amp;filtern</translation>
    </message>
    <message>
        <source>Show only the cards whose id or message holds a text</source>
        <translation>Nur die Karten zeigen, deren Kennung oder Meldung einen Text enthält</translation>
    </message>
    <message>
        <source>Filter cards</source>
        <translation>Karten filtern</translation>
    </message>
    <message>
        <source>Filter by id or message</source>
        <translation>Nach Kennung oder Meldung filtern</translation>
    </message>
    <message>
        <source>Show only the cards whose id or message holds this text (%1)</source>
        <translation>Nur die Karten zeigen, deren Kennung oder Meldung diesen Text enthält (%1)</translation>
    </message>
    <message>
        <source>Clear the filter</source>
        <translation>Filter leeren</translation>
    </message>
    <message>
        <source>Show cards</source>
        <translation>Angezeigte Karten</translation>
    </message>
    <message>
        <source>All cards</source>
        <translation>Alle Karten</translation>
    </message>
    <message>
        <source>Failed cards</source>
        <translation>Fehlgeschlagene Karten</translation>
    </message>
    <message>
        <source>Refreshing cards</source>
        <translation>Karten in Aktualisierung</translation>
    </message>
</context>
</TS>
