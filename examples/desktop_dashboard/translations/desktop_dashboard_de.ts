<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>RelativeTime</name>
    <message>
        <location filename="../relative_time.cpp" line="10"/>
        <source>just now</source>
        <translation>gerade eben</translation>
    </message>
    <message numerus="yes">
        <location filename="../relative_time.cpp" line="15"/>
        <source>%n min ago</source>
        <translation>
            <numerusform>vor %n Min.</numerusform>
            <numerusform>vor %n Min.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../relative_time.cpp" line="20"/>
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
        <location filename="../screenshot_scene.cpp" line="56"/>
        <source>the backend did not answer in time</source>
        <translation>das Backend hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <location filename="../screenshot_scene.cpp" line="60"/>
        <source>cannot write &apos;%1&apos;</source>
        <translation>&apos;%1&apos; kann nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>desktop_dashboard</name>
    <message>
        <location filename="../app_options.cpp" line="28"/>
        <source>Try &apos;desktop_dashboard --help&apos; for more information.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="107"/>
        <source>A dashboard of recipient cards, refreshed one by one or all at once (F5).

Exit status: 0 when the window was closed, or the screenshot written; 1 when the
screenshot could not be staged or written; 2 for a wrong command line.

Qt&apos;s own options, such as -style NAME, -platform NAME and -reverse, work as in every Qt application.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="113"/>
        <source>Show this help and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="114"/>
        <source>Show the version and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="116"/>
        <source>Show cards r-1 to r-N (default 6, at most %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="119"/>
        <source>Each backend call takes MS milliseconds (default 500).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="123"/>
        <source>The backend cannot reach recipient ID: its refresh and every refresh-all fail (repeatable).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="128"/>
        <source>Like --fail, for the first call that covers ID only (repeatable).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="131"/>
        <source>The backend&apos;s service is down: every refresh fails.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="134"/>
        <source>The backend never answers a call that covers recipient ID: its refresh and every refresh-all (repeatable).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="144"/>
        <source>A refresh with no answer within MS milliseconds fails (default 30000).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="148"/>
        <source>Recipient ID&apos;s card shows no refresh control (repeatable).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="151"/>
        <source>Recipient ID&apos;s card shows its refresh control as an icon, not a button (repeatable).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="153"/>
        <source>Print each backend call on stdout.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="156"/>
        <source>Stage a scene (each --fail card failed, r-2 refreshing), write a PNG picture of the window to FILE and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="168"/>
        <source>Usage: %1 [options]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="176"/>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="183"/>
        <source>--cards needs a number from 1 to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="186"/>
        <source>--delay-ms needs a number of 0 or more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="194"/>
        <source>--timeout-ms needs a number of 1 or more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app_options.cpp" line="201"/>
        <source>--screenshot needs at least 2 cards</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>desktop_dashboard::CardDelegate</name>
    <message>
        <location filename="../card_delegate.cpp" line="67"/>
        <location filename="../card_delegate.cpp" line="237"/>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <location filename="../card_delegate.cpp" line="128"/>
        <source>Idle</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <location filename="../card_delegate.cpp" line="124"/>
        <source>Refreshing</source>
        <translation>Wird aktualisiert</translation>
    </message>
    <message>
        <location filename="../card_delegate.cpp" line="126"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location filename="../card_delegate.cpp" line="133"/>
        <source>Refreshed %1</source>
        <translation>Aktualisiert %1</translation>
    </message>
    <message>
        <location filename="../card_delegate.cpp" line="134"/>
        <source>Not refreshed yet</source>
        <translation>Noch nicht aktualisiert</translation>
    </message>
</context>
<context>
    <name>desktop_dashboard::CardListModel</name>
    <message>
        <location filename="../card_list_model.cpp" line="23"/>
        <source>Idle</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <location filename="../card_list_model.cpp" line="25"/>
        <source>Refreshing</source>
        <translation>Wird aktualisiert</translation>
    </message>
    <message>
        <location filename="../card_list_model.cpp" line="27"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location filename="../card_list_model.cpp" line="85"/>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location filename="../card_list_model.cpp" line="86"/>
        <source>%1: %2, %3</source>
        <translation>%1: %2, %3</translation>
    </message>
    <message>
        <location filename="../card_list_model.cpp" line="92"/>
        <source>%1 cannot be refreshed on its own</source>
        <translation>%1 kann nicht einzeln aktualisiert werden</translation>
    </message>
    <message>
        <location filename="../card_list_model.cpp" line="94"/>
        <source>%1 is refreshing; press Escape to cancel</source>
        <translation>%1 wird aktualisiert; Esc bricht ab</translation>
    </message>
    <message>
        <location filename="../card_list_model.cpp" line="96"/>
        <source>%1 is refreshing</source>
        <translation>%1 wird aktualisiert</translation>
    </message>
    <message>
        <location filename="../card_list_model.cpp" line="97"/>
        <source>Press Space to refresh %1</source>
        <translation>Leertaste aktualisiert %1</translation>
    </message>
    <message>
        <location filename="../card_list_model.cpp" line="75"/>
        <location filename="../card_list_model.cpp" line="88"/>
        <source>Not refreshed: the refresh-all failed</source>
        <translation>Nicht aktualisiert: die Gesamtaktualisierung ist fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>desktop_dashboard::CardView</name>
    <message>
        <location filename="../card_accessible.cpp" line="104"/>
        <location filename="../card_view.cpp" line="225"/>
        <source>Refresh %1</source>
        <translation>%1 aktualisieren</translation>
    </message>
</context>
<context>
    <name>desktop_dashboard::DashboardWindow</name>
    <message>
        <location filename="../dashboard_window.cpp" line="91"/>
        <source>Desktop dashboard</source>
        <translation>Desktop-Dashboard</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="127"/>
        <source>&amp;Refresh all</source>
        <translation>&amp;Alle aktualisieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="134"/>
        <source>Refresh every card</source>
        <translation>Jede Karte aktualisieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="138"/>
        <source>&amp;Cancel refresh-all</source>
        <translation>Gesamtaktualisierung abbre&amp;chen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="141"/>
        <source>Stop waiting for the refresh-all: every card shows what it showed before</source>
        <translation>Nicht länger auf die Gesamtaktualisierung warten: jede Karte zeigt wieder, was sie vorher zeigte</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="144"/>
        <source>Refresh &amp;failed cards</source>
        <translation>&amp;Fehlgeschlagene Karten aktualisieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="146"/>
        <source>Refresh every card in Error, each on its own</source>
        <translation>Jede Karte mit Fehler einzeln aktualisieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="154"/>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="157"/>
        <source>&amp;Cancel refresh</source>
        <translation>Aktualisierung a&amp;bbrechen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="165"/>
        <source>C&amp;opy message</source>
        <translation>Meldung &amp;kopieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="180"/>
        <source>&amp;System</source>
        <translation>&amp;System</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="180"/>
        <source>&amp;Light</source>
        <translation>&amp;Hell</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="180"/>
        <source>&amp;Dark</source>
        <translation>&amp;Dunkel</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="198"/>
        <source>&amp;Undo dismiss</source>
        <translation>Ausblenden &amp;rückgängig machen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="201"/>
        <source>Show the dismissed refresh-all failure again</source>
        <translation>Die ausgeblendete fehlgeschlagene Gesamtaktualisierung wieder anzeigen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="209"/>
        <source>&amp;Add card...</source>
        <translation>Karte &amp;hinzufügen …</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="212"/>
        <source>Add a card for a recipient id</source>
        <translation>Eine Karte für eine Empfängerkennung hinzufügen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="214"/>
        <source>Remo&amp;ve card</source>
        <translation>Karte en&amp;tfernen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="219"/>
        <source>Remove the current card (it can be undone for a few seconds)</source>
        <translation>Die aktuelle Karte entfernen (einige Sekunden lang rückgängig zu machen)</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="223"/>
        <source>Undo re&amp;moval</source>
        <translation>Entfernen rückgängig &amp;machen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="226"/>
        <source>Put the removed card back where it was</source>
        <translation>Die entfernte Karte wieder an ihren Platz setzen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="237"/>
        <source>In &amp;order of the cards</source>
        <translation>In der &amp;Reihenfolge der Karten</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="238"/>
        <source>&amp;Failed first</source>
        <translation>&amp;Fehlgeschlagene zuerst</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="239"/>
        <source>By &amp;id</source>
        <translation>Nach &amp;Kennung</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="253"/>
        <source>Copy &amp;failed cards</source>
        <translation>Fehlgeschlagene Karten &amp;kopieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="255"/>
        <source>Copy the id and message of every failed card, as text and CSV</source>
        <translation>Kennung und Meldung jeder fehlgeschlagenen Karte kopieren, als Text und CSV</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="262"/>
        <source>&amp;Export failed cards...</source>
        <translation>Fehlgeschlagene Karten &amp;exportieren …</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="264"/>
        <source>Save the id and message of every failed card as a CSV file</source>
        <translation>Kennung und Meldung jeder fehlgeschlagenen Karte als CSV-Datei speichern</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="267"/>
        <location filename="../dashboard_window.cpp" line="272"/>
        <source>Export failed cards</source>
        <translation>Fehlgeschlagene Karten exportieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="268"/>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="276"/>
        <source>&amp;Keyboard shortcuts</source>
        <translation>&amp;Tastenkürzel</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="279"/>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="282"/>
        <source>About the desktop dashboard</source>
        <translation>Über das Desktop-Dashboard</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="283"/>
        <source>Desktop dashboard %1

Shows recipient cards and refreshes them through a slow backend, one card or all at once.</source>
        <translation>Desktop-Dashboard %1

Zeigt Empfängerkarten und aktualisiert sie über ein langsames Backend, einzeln oder alle auf einmal.</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="288"/>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="295"/>
        <source>&amp;Dashboard</source>
        <translation>&amp;Dashboard</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="310"/>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="313"/>
        <source>&amp;Sort cards</source>
        <translation>Karten &amp;sortieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="316"/>
        <source>&amp;Theme</source>
        <translation>&amp;Farbschema</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="318"/>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="322"/>
        <source>Dashboard</source>
        <translation>Dashboard</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="330"/>
        <location filename="../dashboard_window.cpp" line="331"/>
        <source>More tools</source>
        <translation>Weitere Werkzeuge</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="347"/>
        <source>Cards</source>
        <translation>Karten</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="400"/>
        <source>Dis&amp;miss</source>
        <translation>Aus&amp;blenden</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="402"/>
        <source>Hide this message until the next refresh-all (%1 brings it back)</source>
        <translation>Diese Meldung bis zur nächsten Gesamtaktualisierung ausblenden (%1 zeigt sie wieder an)</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="502"/>
        <source>No cards match</source>
        <translation>Keine Karte passt</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="505"/>
        <source>C&amp;lear filter</source>
        <translation>Filter &amp;leeren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="507"/>
        <source>Show every card again</source>
        <translation>Wieder alle Karten anzeigen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="592"/>
        <source>Refresh-all progress</source>
        <translation>Fortschritt der Gesamtaktualisierung</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="754"/>
        <source>never</source>
        <translation>nie</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="761"/>
        <source>%1 · %2 · %L3 failed · last refresh-all: %4</source>
        <translation>%1 · %2 · %L3 fehlgeschlagen · letzte Gesamtaktualisierung: %4</translation>
    </message>
    <message numerus="yes">
        <location filename="../dashboard_window.cpp" line="763"/>
        <source>%Ln refreshing</source>
        <translation>
            <numerusform>%Ln wird aktualisiert</numerusform>
            <numerusform>%Ln werden aktualisiert</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="856"/>
        <source>Undo the last dismiss or removal</source>
        <translation>Das letzte Ausblenden oder Entfernen rückgängig machen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="926"/>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="928"/>
        <source>Undo removal</source>
        <translation>Entfernen rückgängig machen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="929"/>
        <source>Put the card back where it was (%1)</source>
        <translation>Die Karte wieder an ihren Platz setzen (%1)</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="959"/>
        <source>A card needs a recipient id.</source>
        <translation>Eine Karte braucht eine Empfängerkennung.</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="961"/>
        <source>The dashboard has a card for %1 already.</source>
        <translation>Das Dashboard hat schon eine Karte für %1.</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="985"/>
        <source>Add card</source>
        <translation>Karte hinzufügen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="986"/>
        <source>&amp;Recipient id:</source>
        <translation>&amp;Empfängerkennung:</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="989"/>
        <source>Recipient id</source>
        <translation>Empfängerkennung</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="997"/>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="999"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="1041"/>
        <source>Removed %1</source>
        <translation>%1 entfernt</translation>
    </message>
    <message numerus="yes">
        <location filename="../dashboard_window.cpp" line="762"/>
        <source>%Ln cards</source>
        <translation>
            <numerusform>%Ln Karte</numerusform>
            <numerusform>%Ln Karten</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="385"/>
        <source>Refresh-all failed</source>
        <translation>Gesamtaktualisierung fehlgeschlagen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="396"/>
        <source>&amp;Retry</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="398"/>
        <source>Refresh every card again</source>
        <translation>Jede Karte erneut aktualisieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="788"/>
        <source>%L1 of %L2 · %3 s</source>
        <translation>%L1 von %L2 · %3 s</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="825"/>
        <source>Cannot write &apos;%1&apos;: %2</source>
        <translation>&apos;%1&apos; kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="835"/>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="858"/>
        <source>Space, Enter	Refresh the current card</source>
        <translation>Leertaste, Eingabe	Die aktuelle Karte aktualisieren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="859"/>
        <source>Arrow keys, Home, End	Move between the cards</source>
        <translation>Pfeiltasten, Pos1, Ende	Zwischen den Karten wechseln</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="883"/>
        <source>Refresh-all failed: %1</source>
        <translation>Gesamtaktualisierung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="189"/>
        <source>&amp;Filter cards</source>
        <translation>Karten &amp;filtern</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="192"/>
        <source>Show only the cards whose id or message holds a text</source>
        <translation>Nur die Karten zeigen, deren Kennung oder Meldung einen Text enthält</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="463"/>
        <source>Filter cards</source>
        <translation>Karten filtern</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="464"/>
        <source>Filter by id or message</source>
        <translation>Nach Kennung oder Meldung filtern</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="465"/>
        <source>Show only the cards whose id or message holds this text (%1)</source>
        <translation>Nur die Karten zeigen, deren Kennung oder Meldung diesen Text enthält (%1)</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="470"/>
        <location filename="../dashboard_window.cpp" line="471"/>
        <source>Clear the filter</source>
        <translation>Filter leeren</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="479"/>
        <location filename="../dashboard_window.cpp" line="480"/>
        <location filename="../dashboard_window.cpp" line="482"/>
        <source>Show cards</source>
        <translation>Angezeigte Karten</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="483"/>
        <source>All cards</source>
        <translation>Alle Karten</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="485"/>
        <source>Failed cards</source>
        <translation>Fehlgeschlagene Karten</translation>
    </message>
    <message>
        <location filename="../dashboard_window.cpp" line="487"/>
        <source>Refreshing cards</source>
        <translation>Karten in Aktualisierung</translation>
    </message>
</context>
</TS>
