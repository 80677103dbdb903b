/*
 * Holds the user's preferences and turns times, temperatures and interface texts into the form
 * those preferences ask for. The constructor reads the stored values once; after that the fields
 * answer queries, and a setter updates its field, signals the change and writes it to the
 * defaults. Enumerations are stored as short texts, written by toString() and read back by
 * fromString(). Translations come from one table shared by all instances, while date formatters
 * belong to the instance and keep the locale it was built with, whatever language is chosen.
 */
#include "Services/Core/AppSettings.h"

#include <array>

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/Time/DatePatternFormatter.h"

#include <QHash>
#include <QLocale>
#include <cmath>
#include <limits>


// ---------------------------------------------------------------------------------------------
// Enumerations

QString toString(RefreshRate rate)
{
    // These texts are what setRefreshRate() stores and the constructor parses, so changing one
    // makes settings already saved under it fall back to balanced.
    switch (rate) {
    case RefreshRate::live: return QStringLiteral("live");
    case RefreshRate::balanced: return QStringLiteral("balanced");
    case RefreshRate::efficient: return QStringLiteral("efficient");
    case RefreshRate::saver: return QStringLiteral("saver");
    }
    // Reached only by a value outside the four cases, such as one cast from an integer; it gets
    // the same text as the constructor's default.
    return QStringLiteral("balanced");
}

template <>
std::optional<RefreshRate> fromString<RefreshRate>(const QString& text)
{
    // Searches by comparing with toString(), so the spelling lives in one place. The match is
    // exact and case-sensitive: "saver" is found, "Saver" gives nullopt.
    for (RefreshRate rate : allRefreshRates())
        if (toString(rate) == text)
            return rate;
    return std::nullopt;
}

double tickInterval(RefreshRate rate)
{
    switch (rate) {
    case RefreshRate::live: return 0.5;
    case RefreshRate::balanced: return 1.0;
    case RefreshRate::efficient: return 2.0;
    case RefreshRate::saver: return 5.0;
    }
    // A value outside the four cases ticks like balanced.
    return 1.0;
}

const std::array<RefreshRate, 4>& allRefreshRates()
{
    // fromString() can find only what is listed here. A rate added to the enumeration but not to
    // this list would be saved and then not recognised at the next start.
    static const std::array<RefreshRate, 4> cases{RefreshRate::live, RefreshRate::balanced,
                                                  RefreshRate::efficient, RefreshRate::saver};
    return cases;
}

QString toString(AppLanguage language)
{
    // The codes are the stored form of the language, so they have to stay stable for saved
    // settings to be read back.
    switch (language) {
    case AppLanguage::english: return QStringLiteral("en");
    case AppLanguage::german: return QStringLiteral("de");
    case AppLanguage::french: return QStringLiteral("fr");
    case AppLanguage::spanish: return QStringLiteral("es");
    case AppLanguage::italian: return QStringLiteral("it");
    }
    return QStringLiteral("en");
}

template <>
std::optional<AppLanguage> fromString<AppLanguage>(const QString& text)
{
    // Exact comparison again: "de" is found, while "DE" or "de_DE" gives nullopt and leaves the
    // caller to choose a default.
    for (AppLanguage language : allAppLanguages())
        if (toString(language) == text)
            return language;
    return std::nullopt;
}

const std::array<AppLanguage, 5>& allAppLanguages()
{
    // As with the refresh rates, a language missing here could be stored but not read back.
    static const std::array<AppLanguage, 5> cases{AppLanguage::english, AppLanguage::german,
                                                  AppLanguage::french, AppLanguage::spanish,
                                                  AppLanguage::italian};
    return cases;
}

// ---------------------------------------------------------------------------------------------
// Translation table: the English text, then German, French, Spanish and Italian.

namespace {

// One text in five languages, as UTF-8 literals. The rows are filled by position, so the field
// order decides which language a string belongs to.
struct TranslationRow {
    const char* english;
    const char* german;
    const char* french;
    const char* spanish;
    const char* italian;
};

// The English column is the lookup key and must match the text passed to localized() character for
// character, including trailing spaces ("Last checked: ") and dots. Placeholders such as %1 are
// not filled in here; each translation has to carry them too, or the caller's arg() has nothing to
// replace.
const TranslationRow kTranslationRows[] = {
    {"Hover Delay", "Hover-Verzögerung", "Délai de survol", "Retraso al pasar el cursor", "Ritardo al passaggio"},
    {"Notch Trigger", "Notch-Auslöser", "Déclencheur de l'encoche", "Activador del notch", "Attivazione del notch"},
    {"Immediate (0s)", "Sofort (0s)", "Immédiat (0s)", "Inmediato (0s)", "Immediato (0s)"},
    {"Requires hovering the mouse over the notch for the selected duration before expanding. Prevents accidental triggers.",
     "Die Maus muss für die gewählte Dauer über der Notch verweilen, bevor sie sich öffnet. Verhindert versehentliches Auslösen.",
     "La souris doit survoler l'encoche pendant la durée choisie avant l'ouverture. Évite les déclenchements accidentels.",
     "El ratón debe permanecer sobre el notch durante el tiempo elegido antes de expandirse. Evita activaciones accidentales.",
     "Il mouse deve restare sul notch per la durata scelta prima dell'espansione. Evita attivazioni accidentali."},
    {"Startup", "Systemstart", "Démarrage", "Inicio", "Avvio"},
    {"Launch Ridgelark at login", "Ridgelark bei der Anmeldung starten", "Lancer Ridgelark à l'ouverture de session",
     "Abrir Ridgelark al iniciar sesión", "Avvia Ridgelark all'accesso"},
    {"Clock & Units", "Uhr & Einheiten", "Horloge et unités", "Reloj y unidades", "Orologio e unità"},
    {"Use 24-hour clock format", "24-Stunden-Format verwenden", "Utiliser le format 24 heures", "Usar formato de 24 horas",
     "Usa il formato 24 ore"},
    {"Show seconds in clock", "Sekunden in der Uhr anzeigen", "Afficher les secondes", "Mostrar segundos en el reloj",
     "Mostra i secondi nell'orologio"},
    {"Use Celsius (°C) for temperature", "Celsius (°C) für Temperaturen verwenden", "Utiliser Celsius (°C) pour la température",
     "Usar Celsius (°C) para la temperatura", "Usa Celsius (°C) per la temperatura"},
    {"Performance", "Leistung", "Performances", "Rendimiento", "Prestazioni"},
    {"Refresh Interval", "Aktualisierungsintervall", "Intervalle d'actualisation", "Intervalo de actualización",
     "Intervallo di aggiornamento"},
    {"Controls update speed of active widgets in the expanded notch. Slower updates conserve laptop battery.",
     "Steuert, wie oft aktive Widgets in der geöffneten Notch aktualisiert werden. Langsamere Updates schonen den Laptop-Akku.",
     "Contrôle la fréquence de mise à jour des widgets actifs dans l'encoche ouverte. Des mises à jour plus lentes préservent la batterie de l'ordinateur portable.",
     "Controla la velocidad de actualización de los widgets activos en el notch expandido. Las actualizaciones más lentas ahorran batería del portátil.",
     "Controlla la velocità di aggiornamento dei widget attivi nel notch espanso. Aggiornamenti più lenti risparmiano la batteria del portatile."},
    {"Software Update", "Softwareaktualisierung", "Mise à jour logicielle", "Actualización de software", "Aggiornamento software"},
    {"Current Version: ", "Aktuelle Version: ", "Version actuelle: ", "Versión actual: ", "Versione corrente: "},
    {"Last checked: ", "Zuletzt geprüft: ", "Dernière vérification: ", "Última comprobación: ", "Ultimo controllo: "},
    {"Check Now", "Jetzt prüfen", "Vérifier maintenant", "Comprobar ahora", "Controlla ora"},
    {"Automatically check for updates", "Automatisch nach Updates suchen", "Rechercher automatiquement les mises à jour",
     "Buscar actualizaciones automáticamente", "Controlla automaticamente gli aggiornamenti"},
    {"Checking for updates...", "Suche nach Updates...", "Recherche de mises à jour...", "Buscando actualizaciones...",
     "Ricerca aggiornamenti..."},
    {"Ridgelark is up to date.", "Ridgelark ist auf dem neuesten Stand.", "Ridgelark est à jour.", "Ridgelark está actualizado.",
     "Ridgelark è aggiornato."},
    {"Download & Install", "Laden & Installieren", "Télécharger et installer", "Descargar e instalar", "Scarica e installa"},
    {"Downloading update...", "Update wird geladen...", "Téléchargement de la mise à jour...", "Descargando actualización...",
     "Download dell'aggiornamento..."},
    {"Cancel", "Abbrechen", "Annuler", "Cancelar", "Annulla"},
    {"Installing update. The app will restart shortly...", "Update wird installiert. Die App startet gleich neu...",
     "Installation de la mise à jour. L'app va redémarrer sous peu...", "Instalando actualización. La app se reiniciará en breve...",
     "Installazione dell'aggiornamento. L'app si riavvierà a breve..."},
    {"Update Error", "Update-Fehler", "Erreur de mise à jour", "Error de actualización", "Errore di aggiornamento"},
    {"Updates come from where Ridgelark was installed.", "Updates kommen von dort, wo Ridgelark installiert wurde.",
     "Les mises à jour viennent de là où Ridgelark a été installé.",
     "Las actualizaciones llegan desde donde se instaló Ridgelark.",
     "Gli aggiornamenti arrivano da dove è stato installato Ridgelark."},
    {"Theme Presets", "Design-Vorlagen", "Thèmes prédéfinis", "Temas predefinidos", "Temi predefiniti"},
    {"Reset to Default Preset", "Auf Standardvorlage zurücksetzen", "Rétablir le thème par défaut", "Restablecer tema predeterminado",
     "Ripristina il tema predefinito"},
    {"Custom Colors", "Eigene Farben", "Couleurs personnalisées", "Colores personalizados", "Colori personalizzati"},
    {"Accent Highlight", "Akzentfarbe", "Couleur d'accent", "Color de acento", "Colore di risalto"},
    {"Notch Surface", "Notch-Oberfläche", "Surface de l'encoche", "Superficie del notch", "Superficie del notch"},
    {"Widget Tiles Background", "Hintergrund der Widgets", "Fond des widgets", "Fondo de los widgets", "Sfondo dei widget"},
    {"Primary Text", "Primärer Text", "Texte principal", "Texto principal", "Testo principale"},
    {"Secondary Text", "Sekundärer Text", "Texte secondaire", "Texto secundario", "Testo secondario"},
    {"Separators & Rims", "Trennlinien & Ränder", "Séparateurs et bordures", "Separadores y bordes", "Separatori e bordi"},
    {"Liquid Glass", "Flüssigglas", "Verre liquide", "Vidrio líquido", "Vetro liquido"},
    {"Transparency & Tint", "Transparenz & Tönung", "Transparence et teinte", "Transparencia y tinte", "Trasparenza e tinta"},
    {"Settings", "Einstellungen", "Réglages", "Ajustes", "Impostazioni"},
    {"Widgets", "Widgets", "Widgets", "Widgets", "Widget"},
    {"Add widget", "Widget hinzufügen", "Ajouter un widget", "Añadir widget", "Aggiungi widget"},
    {"Add app", "App hinzufügen", "Ajouter une app", "Añadir app", "Aggiungi app"},
    {"Applications (*.desktop)", "Anwendungen (*.desktop)", "Applications (*.desktop)", "Aplicaciones (*.desktop)",
     "Applicazioni (*.desktop)"},
    {"Too large to keep whole (%1): only its start is kept, so it can't be pasted back.",
     "Zu groß, um vollständig behalten zu werden (%1): Nur der Anfang wird behalten, daher kann es nicht wieder eingefügt werden.",
     "Trop volumineux pour être gardé en entier (%1) : seul le début est gardé, il ne peut donc pas être recollé.",
     "Demasiado grande para guardarlo entero (%1): solo se guarda el principio, así que no se puede volver a pegar.",
     "Troppo grande per essere conservato per intero (%1): viene conservato solo l'inizio, quindi non può essere incollato di nuovo."},
    {"Close", "Schließen", "Fermer", "Cerrar", "Chiudi"},
    {"Keep open", "Angeheftet lassen", "Garder ouvert", "Mantener abierto", "Tieni aperto"},
    {"Language", "Sprache", "Langue", "Idioma", "Lingua"},
    {"General", "Allgemein", "Général", "General", "Generale"},
    {"Appearance", "Aussehen", "Apparence", "Aspecto", "Aspetto"},
    {"Back", "Zurück", "Retour", "Atrás", "Indietro"},
    {"Changes can't be saved in %1", "Änderungen können nicht in %1 gespeichert werden",
     "Les modifications ne peuvent pas être enregistrées dans %1", "Los cambios no se pueden guardar en %1",
     "Le modifiche non possono essere salvate in %1"},
    {"Saving works again", "Speichern funktioniert wieder", "L'enregistrement fonctionne à nouveau",
     "El guardado vuelve a funcionar", "Il salvataggio funziona di nuovo"},
    {"Skip", "Überspringen", "Passer", "Omitir", "Salta"},
    {"Next", "Weiter", "Suivant", "Siguiente", "Avanti"},
    {"Get Started", "Los geht's", "Commencer", "Empezar", "Inizia"},
    {"Welcome to Ridgelark!", "Willkommen bei Ridgelark!", "Bienvenue sur Ridgelark!", "¡Bienvenido a Ridgelark!",
     "Benvenuto su Ridgelark!"},
    {"Your camera notch is now a powerful, liquid-glass workspace. Hover to peek, tap to pin, and access tools instantly.",
     "Deine Kamera-Notch ist jetzt ein leistungsstarker Arbeitsbereich aus flüssigem Glas. Zum Ansehen darüberfahren, zum Anheften tippen und Werkzeuge sofort nutzen.",
     "L'encoche de votre caméra devient un puissant espace de travail en verre liquide. Survolez pour jeter un œil, touchez pour épingler et accédez instantanément à vos outils.",
     "El notch de tu cámara es ahora un potente espacio de trabajo de vidrio líquido. Pasa el cursor para echar un vistazo, toca para fijar y accede al instante a tus herramientas.",
     "Il notch della fotocamera è ora un potente spazio di lavoro in vetro liquido. Passa il mouse per dare un'occhiata, tocca per fissare e accedi subito ai tuoi strumenti."},
    {"Customize Your Grid", "Raster anpassen", "Personnalisez votre grille", "Personaliza tu cuadrícula", "Personalizza la griglia"},
    {"Tap the '+' icon to browse the gallery. Drag widgets to snap them, and right-click to resize or remove.",
     "Tippe auf das Symbol '+', um die Galerie zu öffnen. Ziehe Widgets, um sie einrasten zu lassen, und klicke mit der rechten Maustaste, um sie zu skalieren oder zu entfernen.",
     "Touchez l'icône '+' pour parcourir la galerie. Faites glisser les widgets pour les placer et faites un clic droit pour les redimensionner ou les supprimer.",
     "Toca el icono '+' para ver la galería. Arrastra los widgets para colocarlos y haz clic derecho para cambiar su tamaño o quitarlos.",
     "Tocca l'icona '+' per sfogliare la galleria. Trascina i widget per posizionarli e fai clic destro per ridimensionarli o rimuoverli."},
    {"Pages & Navigation", "Seiten & Navigation", "Pages et navigation", "Páginas y navegación", "Pagine e navigazione"},
    {"Pagination controls sit right next to the title. Switch pages or add new ones to organize your tasks.",
     "Die Seitensteuerung sitzt direkt neben dem Titel. Wechsle Seiten oder füge neue hinzu, um deine Aufgaben zu ordnen.",
     "Les commandes de pagination se trouvent juste à côté du titre. Changez de page ou ajoutez-en de nouvelles pour organiser vos tâches.",
     "Los controles de página están junto al título. Cambia de página o añade otras nuevas para organizar tus tareas.",
     "I controlli di pagina si trovano accanto al titolo. Cambia pagina o aggiungine di nuove per organizzare le tue attività."},
    {"Settings & Custom Themes", "Einstellungen & eigene Designs", "Réglages et thèmes personnalisés", "Ajustes y temas personalizados",
     "Impostazioni e temi personalizzati"},
    {"Customize presets, colors, and update settings inline. Everything adjusts to fit your personal workflow.",
     "Passe Vorlagen, Farben und Update-Einstellungen direkt an. Alles richtet sich nach deinem persönlichen Arbeitsablauf.",
     "Personnalisez thèmes, couleurs et réglages de mise à jour sur place. Tout s'adapte à votre façon de travailler.",
     "Personaliza temas, colores y ajustes de actualización al momento. Todo se adapta a tu forma de trabajar.",
     "Personalizza temi, colori e impostazioni di aggiornamento direttamente. Tutto si adatta al tuo modo di lavorare."},
};

using TranslationTable = QHash<QString, std::array<QString, 5>>;

// Built once; every AppSettings shares it.
const TranslationTable& translationTable()
{
    // A function-local static is initialised on first use, and the language guarantees that this
    // happens once even when several threads arrive together. The table is constant afterwards, so
    // lookups need no lock.
    static const TranslationTable table = [] {
        TranslationTable t;
        // insert() replaces an existing key, so if two rows had the same English text, the later
        // one would win. The array is filled in the order languageIndex() counts on: English,
        // German, French, Spanish, Italian.
        for (const TranslationRow& row : kTranslationRows)
            t.insert(QString::fromUtf8(row.english),
                     {QString::fromUtf8(row.english), QString::fromUtf8(row.german), QString::fromUtf8(row.french),
                      QString::fromUtf8(row.spanish), QString::fromUtf8(row.italian)});
        return t;
    }();
    return table;
}

// Gives the position of a language in the arrays of translationTable(). It is spelled out rather
// than cast from the enumeration, so reordering the enumerators can't silently swap languages; a
// new language needs a case here, a wider array and a new column.
int languageIndex(AppLanguage language)
{
    switch (language) {
    case AppLanguage::english: return 0;
    case AppLanguage::german: return 1;
    case AppLanguage::french: return 2;
    case AppLanguage::spanish: return 3;
    case AppLanguage::italian: return 4;
    }
    // A value outside the five cases reads the English column.
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Formatters

// Date pattern formatters configured with the locale of construction. The hour-minute formatter is
// shared by hourMinute() and meridiem() and reconfigured on each call; the zone is handed over
// as the fixed offset in effect at the formatted moment, so Qt's zone data decides the wall time.
struct AppSettings::Formatters {
    // Must stay declared before the two formatters: members are initialised in declaration order,
    // and both take this locale in their initialisers.
    QLocale qtLocale;
    DatePatternFormatter hm{qtLocale, QString()};
    DatePatternFormatter sec{qtLocale, QStringLiteral("ss")};

    // Offset from UTC in seconds at the given moment, so summer time is taken into account: a July
    // date in Berlin gives 7200, a January one 3600. With an invalid zone the date's own offset is
    // used, which shows the time as the date itself carries it.
    static int offsetAt(const QDateTime& date, const QTimeZone& zone)
    {
        return zone.isValid() ? zone.offsetFromUtc(date) : date.offsetFromUtc();
    }

    QString formatHM(const QDateTime& date, const QTimeZone& zone, const QString& pattern)
    {
        // An invalid date has no offset to work out, so it ends here as an empty text.
        if (!date.isValid())
            return QString();
        const int offset = offsetAt(date, zone);
        if (!hm.isValid())
            return fallback(date, offset, pattern);
        // The pattern has to be set before every format() call, because the previous call may have
        // left another one: in 12-hour mode hourMinute() asks for "h:mm" and meridiem() for "a" on
        // this same object.
        hm.setPattern(pattern);
        return hm.format(date, offset);
    }

    QString formatSeconds(const QDateTime& date, const QTimeZone& zone)
    {
        if (!date.isValid())
            return QString();
        // The offset is needed for seconds as well, because some historical zone offsets are not
        // whole minutes.
        const int offset = offsetAt(date, zone);
        if (!sec.isValid())
            return fallback(date, offset, QStringLiteral("ss"));
        // Sixty texts, each formatted once: a clock asks every second.
        const qint64 local = date.toSecsSinceEpoch() + offset;
        // The remainder is negative for moments before 1970, so 60 is added and the remainder
        // taken again to get an index from 0 to 59. For local = -1 that is -1, then 59, then 59,
        // matching 23:59:59; for local = 125 it is 5, then 65, then 5.
        QString& text = secondsTexts[size_t(((local % 60) + 60) % 60)];
        // A null string marks a slot not filled yet. Reusing the text is right because it depends
        // only on the second: the pattern and the locale of this formatter stay the same for the
        // life of the object.
        if (text.isNull())
            text = sec.format(date, offset);
        return text;
    }
    // Indexed by the local second of the minute. After a full minute of ticks all the slots are
    // filled and formatSeconds() no longer calls the formatter.
    std::array<QString, 60> secondsTexts;

    // Used only when a formatter does not take the pattern: the same fields computed by hand.
    QString fallback(const QDateTime& date, int offset, const QString& pattern) const
    {
        // Moves the moment to the given offset first, so the fields below are wall time in the
        // wanted zone and not in the date's own.
        const QTime t = date.toOffsetFromUtc(offset).time();
        if (pattern == QLatin1String("HH:mm"))
            return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
        if (pattern == QLatin1String("h:mm")) {
            // A 12-hour clock has no hour 0: midnight (0) and noon (12) both show 12, and 15 shows
            // 3.
            const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
            return QStringLiteral("%1:%2").arg(h).arg(t.minute(), 2, 10, QLatin1Char('0'));
        }
        // Noon counts as the second half of the day and midnight as the first, so 12:00 gives the
        // pm text and 00:30 the am text. Both come from the locale, not from the chosen app
        // language.
        if (pattern == QLatin1String("a"))
            return t.hour() < 12 ? qtLocale.amText() : qtLocale.pmText();
        // What remains is "ss", the one other pattern the formatting methods here pass in. A new
        // pattern needs its own branch above, or it would show seconds.
        return QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
    }
};

// ---------------------------------------------------------------------------------------------
// AppSettings

namespace {

// Takes only a value stored as a real boolean. A missing key, a number or a text such as "false"
// all give true, so these switches start out on.
bool readBool(const UserDefaults& d, const char* key)
{
    const QVariant v = d.object(QLatin1String(key));
    return v.typeId() == QMetaType::Bool ? v.toBool() : true;
}

} // namespace

AppSettings::AppSettings(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), formatters_(std::make_unique<Formatters>())
{
    // Builds the shared table now, so the first text looked up while drawing doesn't have to wait
    // for it.
    translationTable();
    const UserDefaults& d = defaults_;
    // The fields are set directly and not through the setters, so loading emits no signals and
    // writes nothing back to the defaults.
    clock24h_ = readBool(d, kClock24hKey);
    showSeconds_ = readBool(d, kShowSecondsKey);
    celsius_ = readBool(d, kCelsiusKey);
    // A value of another type, or a text that is no known rate, ends as balanced. The stored value
    // itself stays as it is until setRefreshRate() is called.
    const QVariant rate = d.object(QLatin1String(kRefreshRateKey));
    refreshRate_ = fromString<RefreshRate>(rate.typeId() == QMetaType::QString ? rate.toString() : QString())
                       .value_or(RefreshRate::balanced);
    // Read in the same way as the rate, with English as the default.
    const QVariant lang = d.object(QLatin1String(kLanguageKey));
    language_ = fromString<AppLanguage>(lang.typeId() == QMetaType::QString ? lang.toString() : QString())
                    .value_or(AppLanguage::english);
    // The default applies when the defaults give no number. A stored NaN can still get through,
    // which is why readers of the delay go through effectiveHoverDelay().
    hoverDelay_ = d.numberForKey(QLatin1String(kHoverDelayKey)).value_or(0.5);
}

// Defined here because destroying the unique_ptr needs the complete Formatters type, which exists
// only in this source file.
AppSettings::~AppSettings() = default;

double AppSettings::effectiveHoverDelay() const
{
    // NaN would spoil any comparison or arithmetic made with the delay, so it is replaced on
    // reading. hoverDelay_ keeps what was set.
    return std::isnan(hoverDelay_) ? 0.5 : hoverDelay_;
}

int AppSettings::hoverDelayMilliseconds() const
{
    // The delay is in seconds, so 0.5 becomes 500 and 1.5 becomes 1500. The bounds keep the result
    // in the range of a non-negative int, and the final 500 is the same default as 0.5 seconds.
    return CheckedConversion::clampedInt(effectiveHoverDelay() * 1000.0, 0, std::numeric_limits<int>::max(), 500);
}

void AppSettings::setClock24h(bool value)
{
    // The field changes before the signal, so a directly connected slot that asks for a formatted
    // time already gets the new form. The defaults are written last and still hold the old value
    // while such slots run. There is no check for an equal value: setting the same one again
    // signals and writes again. The other setters follow the same order.
    clock24h_ = value;
    emit clock24hChanged();
    defaults_.setBool(QLatin1String(kClock24hKey), value);
}

void AppSettings::setShowSeconds(bool value)
{
    showSeconds_ = value;
    emit showSecondsChanged();
    defaults_.setBool(QLatin1String(kShowSecondsKey), value);
}

void AppSettings::setCelsius(bool value)
{
    // Affects only how temperature() shows a value; its argument is in Celsius either way.
    celsius_ = value;
    emit celsiusChanged();
    defaults_.setBool(QLatin1String(kCelsiusKey), value);
}

void AppSettings::setRefreshRate(RefreshRate value)
{
    refreshRate_ = value;
    emit refreshRateChanged();
    // Stored as text and not as a number, so reordering the enumerators does not change the
    // meaning of saved settings.
    defaults_.setString(QLatin1String(kRefreshRateKey), toString(value));
}

void AppSettings::setLanguage(AppLanguage value)
{
    // localized() reads this field on each call, so texts fetched earlier stay in the old language
    // until they are asked for again after languageChanged.
    language_ = value;
    emit languageChanged();
    defaults_.setString(QLatin1String(kLanguageKey), toString(value));
}

void AppSettings::setHoverDelay(double value)
{
    // Taken as given, without a range check; effectiveHoverDelay() and hoverDelayMilliseconds()
    // deal with odd values when the delay is used.
    hoverDelay_ = value;
    emit hoverDelayChanged();
    defaults_.setDouble(QLatin1String(kHoverDelayKey), value);
}

QString AppSettings::localized(const QString& text) const
{
    // A text without a row comes back unchanged, so an untranslated label appears in English
    // instead of vanishing.
    return translation(text, language_).value_or(text);
}

std::optional<QString> AppSettings::translation(const QString& text, AppLanguage language)
{
    const TranslationTable& table = translationTable();
    const auto it = table.constFind(text);
    // nullopt tells a text that has no row from one whose translation equals the English, as with
    // "Widgets" in German.
    if (it == table.constEnd())
        return std::nullopt;
    return it->at(languageIndex(language));
}

QStringList AppSettings::translationKeys()
{
    // Read from the rows and not from the hash, whose order is unspecified, so the keys come in
    // the order they are written above.
    QStringList keys;
    for (const TranslationRow& row : kTranslationRows)
        keys.append(QString::fromUtf8(row.english));
    return keys;
}

QString AppSettings::hourMinute(const QDateTime& date, const QTimeZone& timeZone) const
{
    // 15:05 gives "15:05" in 24-hour form and "3:05" otherwise. The half of the day is not part of
    // the text; meridiem() supplies it separately.
    return formatters_->formatHM(date, timeZone, clock24h_ ? QStringLiteral("HH:mm") : QStringLiteral("h:mm"));
}

QString AppSettings::meridiem(const QDateTime& date, const QTimeZone& timeZone) const
{
    // Empty in 24-hour form, where the hour already tells the half of the day.
    if (clock24h_)
        return QString();
    return formatters_->formatHM(date, timeZone, QStringLiteral("a"));
}

QString AppSettings::twoDigitSeconds(const QDateTime& date, const QTimeZone& timeZone) const
{
    // Gives the seconds whatever showSeconds_ says; whether to show them is up to the caller.
    return formatters_->formatSeconds(date, timeZone);
}

QString AppSettings::temperature(double celsiusValue) const
{
    // Rounding comes after the conversion, so its error isn't scaled up: 21.5 °C is 70.7 °F and
    // shows as 71°, while rounding to 22 first would give 71.6 and show 72°.
    const double shown = celsius_ ? celsiusValue : celsiusValue * 9.0 / 5.0 + 32.0;
    const auto whole = CheckedConversion::roundedInt64(shown);
    // A value that can't be turned into a whole number shows as a dash placeholder instead of a
    // made-up temperature.
    if (!whole)
        return QStringLiteral("--°");
    return QString::number(*whole) + QStringLiteral("°");
}
