# The layers of the suite and the libraries in them, bottom first. This list is the one place
# where a library folder says what it may use:
#
#   pw_layer(<name> "<what the layer holds>")   starts a layer; the folders below belong to it.
#   pw_folder(<folder>
#       HOLDS "<what the library holds>"        (the README's layer table is made from this)
#       [DEPENDS <folders>]                     libraries its headers include (PUBLIC)
#       [PRIVATE_DEPENDS <folders>]             libraries only its sources include (PRIVATE)
#       [TEST_DEPENDS <folders>]                more libraries its tests, benchmarks and fuzz
#                                               targets may use
#       [UI]                                    may use Qt Gui and Qt Widgets
#       [SANITIZED])                            reads outside bytes: built and tested under the
#                                               sanitizers, its fuzz targets run in CI
#
# A folder may only depend on folders declared above it. The build adds the folders in this
# order, `pw_library` links the declared libraries, and `scripts/layers.py check` (the first step
# of scripts/test.sh) fails on an include that this list does not allow.

pw_layer(platform "stand-ins for the Windows platform and the imaging engine")
pw_folder(platform/win
    HOLDS "Win32 basics: result codes and their texts, text codecs, geometry, files, temporary files, random bytes, clock, registry store")
pw_folder(platform/com
    HOLDS "COM basics: reference counting, interfaces, error objects, class registry, BSTR, VARIANT, SAFEARRAY, DATE, CY"
    DEPENDS platform/win
    SANITIZED)
pw_folder(platform/storage
    HOLDS "compound files (OLE structured storage) with transacted, atomic commit"
    DEPENDS platform/com platform/win
    TEST_DEPENDS platform/testsupport
    SANITIZED)
pw_folder(platform/engine
    HOLDS "the imaging engine: decoding, processing, stream forms, text elements, the EXIF texts reader over libexif"
    DEPENDS platform/storage platform/com platform/win
    TEST_DEPENDS platform/keyer
    SANITIZED)
pw_folder(platform/keyer
    HOLDS "the chroma keyer"
    DEPENDS platform/engine
    PRIVATE_DEPENDS platform/com platform/win
    SANITIZED)
pw_folder(platform/detect
    HOLDS "the readers of what pictures show, behind the engine's detector seam: barcodes through zxing-cpp, faces through OpenCV"
    PRIVATE_DEPENDS platform/engine platform/com platform/win)
pw_folder(platform/icm
    HOLDS "colour-management settings and the colour-profile folders"
    PRIVATE_DEPENDS platform/win)
pw_folder(platform/engine/reader
    HOLDS "the imaging engine's image-file reader: a file read once with progress, the sizes and pages its header announces, its EXIF texts through the engine's EXIF reader, a pixel cap, later TIFF pages over libtiff, barcodes found in pictures through platform/detect's reader"
    DEPENDS platform/engine platform/com
    PRIVATE_DEPENDS platform/win platform/detect
    SANITIZED)
pw_folder(platform/testsupport
    HOLDS "test helpers without Qt, for the tests only: Python scripts run for the independent file readers (python3-olefile), skipped where the reader is missing, and tests without their service skipped (failed under CI)")

pw_layer(foundation "the application foundation")
pw_folder(shared/foundation
    HOLDS "archive stream, event bus, exceptions and error reporting, text, number, date and system functions, MD5, directory watcher"
    DEPENDS platform/storage platform/com platform/win
    TEST_DEPENDS shared/testsupport
    SANITIZED)
pw_folder(shared/testsupport
    HOLDS "test helpers of the layers above the foundation, for the tests only: engine bitmaps with known pixels, BMP files and graphics, camera files, the benchmarks' processor pinning and peer runs, the event recorder"
    DEPENDS shared/foundation platform/engine platform/com)

pw_layer(values "records, values and settings on the foundation")
pw_folder(shared/engine/qt
    HOLDS "the `QImage` view of the imaging engine's bitmaps and its text layout over Qt"
    DEPENDS platform/engine
    UI)
pw_folder(shared/imaging
    HOLDS "colour correction, chroma-key, crop and adjustment records and their application"
    DEPENDS platform/win
    PRIVATE_DEPENDS shared/foundation platform/engine platform/com
    TEST_DEPENDS platform/engine platform/com
    SANITIZED)
pw_folder(shared/color
    HOLDS "colour management over LittleCMS 2: ICC profile reading, profile paths and folders, the working spaces and their matrix maths, colour spaces, transforms, the source spaces that drawings name, the colour-management settings' registry form"
    DEPENDS platform/icm platform/win platform/com
    PRIVATE_DEPENDS shared/foundation
    TEST_DEPENDS shared/foundation
    SANITIZED)
pw_folder(shared/design
    HOLDS "the design model: template kinds, template files, versions and layouts, effects, cut marks, graphic values, the graphics cache and index, the template catalogue"
    DEPENDS shared/foundation platform/engine platform/storage platform/com platform/win
    TEST_DEPENDS shared/testsupport platform/testsupport
    SANITIZED)
pw_folder(shared/settings
    HOLDS "the registry profile that the programs' settings go through, and the image-editing program the user chose"
    PRIVATE_DEPENDS platform/win)
pw_folder(shared/imageeditor
    HOLDS "the external image editor launcher: pictures written to private temporary files, the editor run on them, the pictures that changed"
    DEPENDS platform/engine platform/com
    PRIVATE_DEPENDS shared/settings shared/foundation)
pw_folder(plenwick/settings
    HOLDS "the program's options over the registry profile"
    PRIVATE_DEPENDS shared/settings platform/win)
pw_folder(plenwick/details/values
    HOLDS "detail value helpers"
    DEPENDS platform/com platform/win
    PRIVATE_DEPENDS shared/foundation)

pw_layer(document "the job document")
pw_folder(plenwick/document
    HOLDS "the job document: facade, back-end interface, ids and links, detail fields and values, events, info sources and text expansion, sort texts, image and details operations, masks, offers"
    DEPENDS plenwick/details/values shared/design shared/imaging shared/foundation platform/engine platform/com
        platform/win
    PRIVATE_DEPENDS plenwick/settings shared/imageeditor platform/keyer
    TEST_DEPENDS shared/testsupport
    SANITIZED)

pw_layer(stores "the parts that the back ends are built from")
pw_folder(plenwick/document/color
    HOLDS "the job's colour cache and the source spaces of drawings: `DocumentIcmCache`, `sRgbSourceSpace`, `DocSourceSpace`, `ImageSourceSpace`, and `iccDocReader` over the job's embedded profiles"
    DEPENDS shared/color
    PRIVATE_DEPENDS plenwick/document shared/foundation platform/engine platform/icm platform/com
    SANITIZED)
pw_folder(plenwick/match/table
    HOLDS "the match table of a job file"
    DEPENDS plenwick/document
    PRIVATE_DEPENDS shared/foundation platform/win
    SANITIZED)
pw_folder(plenwick/images/cache
    HOLDS "the decoded-image cache"
    DEPENDS platform/engine shared/imaging platform/com)

pw_layer(backends "the back ends that keep a job")
pw_folder(plenwick/jobfile
    HOLDS "the job-file back end: root records, details, subjects, families, folders, images and their bitmaps, matches, graphics, masks, backgrounds, colour profiles, offer"
    DEPENDS plenwick/document plenwick/match/table plenwick/images/cache shared/design platform/storage platform/win
    PRIVATE_DEPENDS platform/com platform/icm platform/engine platform/keyer shared/imaging plenwick/details/values
        plenwick/settings shared/foundation
    TEST_DEPENDS shared/testsupport platform/testsupport
    SANITIZED)
pw_folder(plenwick/database
    HOLDS "the `sql` layer over MariaDB's client library and SQLite, and the job database schema (`schema/JobDatabase.sql`)"
    DEPENDS platform/com platform/win shared/foundation shared/design
    PRIVATE_DEPENDS plenwick/settings
    TEST_DEPENDS plenwick/document)
pw_folder(plenwick/database/backend
    HOLDS "the database back end of the job document: the object, its statement cache, scope filters, code lookups and path templates, subjects, masks and matches"
    DEPENDS plenwick/document plenwick/images/cache shared/design plenwick/match/table
    PRIVATE_DEPENDS plenwick/database plenwick/settings platform/com shared/foundation plenwick/details/values
        shared/imaging platform/engine platform/icm
    TEST_DEPENDS shared/testsupport shared/foundation plenwick/jobfile)

pw_layer(commands "the commands of the job document")
pw_folder(plenwick/document/commands
    HOLDS "the File menu commands of the job document and their update rules"
    DEPENDS plenwick/document
    PRIVATE_DEPENDS plenwick/database/backend plenwick/settings shared/foundation
    TEST_DEPENDS shared/testsupport plenwick/jobfile plenwick/database plenwick/database/backend)

pw_folder(plenwick/exchange
    HOLDS "the subjects text import and export: text decoding, line readers, image columns, the import into a job and the export, their settings, the setup of subjects from unmatched images, the populate settings, new job from a school-association CD, the export engine, the school database and the school folder writer"
    DEPENDS plenwick/document shared/imaging platform/engine platform/com
    PRIVATE_DEPENDS plenwick/settings shared/settings plenwick/details/values plenwick/database plenwick/database/backend
        shared/foundation platform/win
    TEST_DEPENDS shared/testsupport plenwick/jobfile plenwick/document/commands
    SANITIZED)

pw_folder(plenwick/images/import
    HOLDS "the import of pictures from disk without its dialog: the import settings, the import adjustments and preview, reading an import file with its identification texts, image-sequence analysis, the worker thread and the matching of imported images"
    DEPENDS plenwick/document shared/imaging platform/engine
    PRIVATE_DEPENDS platform/com platform/engine/reader plenwick/exchange plenwick/details/values shared/foundation platform/win
    TEST_DEPENDS shared/testsupport plenwick/jobfile platform/engine/reader plenwick/settings
    SANITIZED)

pw_folder(plenwick/images/hot
    HOLDS "the intake of pictures from a hot source without its dialog: the hand-over socket with the peer check and its sender program `plenwick-hot-send`, the checks of a handed-over DIB, the decoding worker"
    DEPENDS plenwick/images/import shared/imaging platform/engine
    PRIVATE_DEPENDS platform/com
    SANITIZED)

pw_layer(ui "the window layer, the controls and the dialogs")
pw_folder(shared/window
    HOLDS "the window layer over Qt Widgets: windows with the window system's messages, device contexts, scroll bars, timers, idle processing, system information"
    DEPENDS shared/foundation platform/win
    TEST_DEPENDS shared/window/testing
    UI)
pw_folder(shared/window/testing
    HOLDS "the offscreen test harness of the window layer: test main, scripted services, input and time helpers"
    DEPENDS shared/window shared/foundation platform/win
    UI)
pw_folder(shared/imaging/render
    HOLDS "the render devices: colour-managed drawing of bitmaps, graphics and layouts on the screen (`DisplayDevice`) and into sRGB bitmaps (`sRgbDevice`)"
    DEPENDS shared/color shared/window platform/engine
    PRIVATE_DEPENDS shared/engine/qt platform/icm shared/foundation platform/com platform/win
    TEST_DEPENDS shared/window/testing shared/testsupport platform/keyer
    UI)
pw_folder(shared/textedit
    HOLDS "the in-place editing of an engine text element without a window: the layout mapping that keeps the caret in view, the text size guard, the caret cache, caret movement and selection, typing and deleting"
    DEPENDS platform/engine platform/com platform/win
    UI)
pw_folder(shared/controls
    HOLDS "the program's own controls: the owner-drawn cell control, pick and menu lists, the cell-size popup, the slider and up-down edits, the grid with its in-place editors and title tip, the external image editor, the colour picker, the sepia hue swatch, the bitmap button, the tree property sheet, the text-image clipboard, the busy indicator, the splitter with saved sizes, the alpha tool bar, the cell-list view base and the drawn pictures of the tool bar and palette commands"
    DEPENDS shared/window shared/foundation platform/engine platform/com platform/win shared/textedit
    PRIVATE_DEPENDS shared/imageeditor shared/settings
    TEST_DEPENDS shared/testsupport shared/window/testing shared/engine/qt
    UI)
pw_folder(shared/shell
    HOLDS "the shell the programs share: the application object's event source, idle processing, run loop and exit question, its start-up steps (screen check, settings, show command, input filter with the wheel routing), the splash and about window with the version texts, the recent-file list, the module settings lists, the main windows' base with the command routing and busy state, their menu bar, shortcuts, status bar and exit check"
    DEPENDS shared/window shared/foundation
    PRIVATE_DEPENDS shared/controls platform/win
    TEST_DEPENDS shared/window/testing
    UI)
pw_folder(shared/design/canvas
    HOLDS "the composite canvas: a layout fitted in a window with rulers, grid and cut-mark lines, drawn through the screen's render device in the program's source space, the selection tracker, selection, moving, resizing, nudging and inserting, the owner interface, the designer settings it follows"
    DEPENDS shared/design shared/window shared/engine/qt platform/engine platform/com platform/win
    PRIVATE_DEPENDS shared/settings shared/foundation shared/imaging/render shared/color
    TEST_DEPENDS shared/window/testing shared/testsupport platform/icm
    UI)
pw_folder(shared/design/dialogs
    HOLDS "the dialogs of the design model: the graphic value dialog with its file chooser and the Graphics settings"
    DEPENDS shared/design shared/controls
    PRIVATE_DEPENDS shared/window platform/engine platform/com shared/engine/qt shared/imageeditor
        shared/foundation platform/win
    TEST_DEPENDS shared/window/testing shared/testsupport shared/engine/qt shared/settings
    UI)
pw_folder(shared/design/elements
    HOLDS "the pictures of the design model's elements without a window: texts in their faces with their character runs and paragraph alignments, barcodes with libzint, fills and holes, with the element kinds and the character, paragraph and size records"
    DEPENDS platform/engine platform/com
    PRIVATE_DEPENDS shared/engine/qt shared/foundation
    UI)
pw_folder(shared/design/editor
    HOLDS "the design editor beside the canvas: the element clipboard and the undo ring of the design view, arranging, the element dialogs, the menu bar of the design editor"
    DEPENDS shared/design/elements shared/design/canvas shared/design shared/window shared/controls shared/foundation platform/engine platform/com
    PRIVATE_DEPENDS shared/engine/qt platform/storage platform/win
    TEST_DEPENDS shared/testsupport shared/window/testing
    UI)
pw_folder(plenwick/database/dialogs
    HOLDS "the dialogs of the database layer: the connect dialog, the job chooser and the two find dialogs"
    DEPENDS plenwick/database/backend plenwick/database shared/window
    PRIVATE_DEPENDS shared/controls plenwick/settings shared/foundation platform/com
        platform/win
    TEST_DEPENDS shared/window/testing
    UI)
pw_folder(plenwick/document/dialogs
    HOLDS "the aspect ratios dialog of the job document"
    DEPENDS plenwick/document
    PRIVATE_DEPENDS plenwick/settings
    TEST_DEPENDS shared/window/testing
    UI)

pw_folder(plenwick/imaging/render
    HOLDS "the export's element rendering and crop of bitmaps, through the render devices in the job's colour spaces, and the job's pictures converted as the screen shows them"
    DEPENDS platform/engine shared/imaging
    PRIVATE_DEPENDS shared/imaging/render plenwick/document/color shared/color shared/engine/qt shared/foundation
        platform/com platform/win plenwick/document platform/icm
    TEST_DEPENDS shared/window/testing plenwick/document shared/testsupport platform/keyer platform/icm pixomer
        folidex/printing folidex/data shared/design shared/design/elements
    UI)
pw_folder(plenwick/imaging/dialogs
    HOLDS "the dialogs of colour management and image adjustment: the colour-management sheet, the LUT editor, the image-correction bar, the chroma-key palette, the mask, preview, faces, heights and height settings dialogs"
    DEPENDS shared/window shared/imaging plenwick/document platform/com platform/win platform/engine
    PRIVATE_DEPENDS shared/controls shared/color plenwick/document/color platform/icm plenwick/details/values
        shared/foundation platform/keyer plenwick/settings plenwick/imaging/render shared/imaging/render shared/engine/qt
    TEST_DEPENDS shared/window/testing shared/color plenwick/document plenwick/document/color platform/icm
        platform/engine plenwick/jobfile shared/engine/qt platform/keyer
    UI)
pw_folder(plenwick/app/dialogs
    HOLDS "the windows of the application shell: the options dialog and the file properties dialog"
    DEPENDS shared/window plenwick/settings shared/foundation
    PRIVATE_DEPENDS plenwick/jobfile plenwick/document platform/win
    TEST_DEPENDS shared/window/testing
    UI)
pw_folder(plenwick/app/barcode
    HOLDS "the barcode decoder of the main program: codes read from the keystroke stream and fired as events"
    DEPENDS shared/window
    PRIVATE_DEPENDS plenwick/document shared/foundation platform/win
    TEST_DEPENDS shared/window/testing
    UI)

pw_layer(modes "the modes of the main program")
pw_folder(plenwick/details/dragdata
    HOLDS "the reader of the Details mode's drag blocks (subject, family and folder ids offered by any window)"
    DEPENDS plenwick/document
    PRIVATE_DEPENDS shared/foundation
    SANITIZED)

pw_folder(plenwick/exchange/dialogs
    HOLDS "the dialogs and commands of the subjects text import and export: the setup dialogs, the text file choosers with their Setup buttons, the setup of subjects from unmatched images, the import, export and school-CD commands, the export wizard and the export progress dialog"
    DEPENDS plenwick/exchange plenwick/document platform/win
    PRIVATE_DEPENDS shared/window plenwick/settings plenwick/document/commands plenwick/database/backend
        shared/controls shared/foundation shared/engine/qt plenwick/imaging/render
    TEST_DEPENDS shared/window/testing plenwick/jobfile shared/testsupport shared/color platform/icm shared/imaging
    UI)

pw_folder(plenwick/details/pages
    HOLDS "the Details mode: its frame and splitters, the folders tree and its drop target, the other-details list, the data view and the grid pages (subjects, families, folders), the columns and change-case dialogs, the detail fields, tag texts and populate dialogs, subjects for unmatched images"
    DEPENDS plenwick/document shared/window shared/controls shared/foundation
    PRIVATE_DEPENDS plenwick/details/dragdata plenwick/details/values plenwick/settings platform/com platform/win
        plenwick/exchange plenwick/exchange/dialogs shared/design shared/design/dialogs
    TEST_DEPENDS shared/window/testing shared/testsupport plenwick/jobfile plenwick/database plenwick/database/backend shared/settings
    UI)

pw_folder(plenwick/images/import/dialogs
    HOLDS "the dialog of the import of pictures from disk, which owns the import's worker thread"
    DEPENDS plenwick/images/import shared/foundation
    PRIVATE_DEPENDS plenwick/document platform/engine plenwick/exchange/dialogs plenwick/imaging/dialogs
    TEST_DEPENDS shared/window/testing shared/testsupport plenwick/jobfile plenwick/database plenwick/database/backend
        plenwick/document/commands plenwick/exchange plenwick/settings
    UI)

pw_folder(plenwick/images/hot/dialogs
    HOLDS "the dialog of the intake of pictures from a hot source, with the clipboard polling and the decoding worker it owns, and its setup dialog"
    DEPENDS plenwick/images/hot shared/foundation
    PRIVATE_DEPENDS plenwick/document plenwick/images/import plenwick/imaging/dialogs platform/engine
    TEST_DEPENDS shared/window/testing shared/testsupport plenwick/jobfile plenwick/settings plenwick/details/values
    UI)

pw_folder(plenwick/match
    HOLDS "the Match mode: its frame, the match view with its cell drawing and filter bar, the find-and-match bar with the object lookup"
    DEPENDS plenwick/document shared/controls shared/window shared/foundation
    PRIVATE_DEPENDS platform/engine shared/engine/qt platform/win platform/com shared/imaging
        plenwick/details/values plenwick/imaging/render plenwick/settings
    TEST_DEPENDS shared/window/testing plenwick/jobfile shared/testsupport plenwick/database plenwick/database/backend
        plenwick/document/commands shared/color platform/icm
    UI)

pw_folder(plenwick/images
    HOLDS "the Images mode: its frame, the images view over the cell control and the drawing of its cells"
    DEPENDS plenwick/document shared/controls shared/window shared/foundation shared/imaging platform/engine
        platform/win platform/com
    PRIVATE_DEPENDS shared/engine/qt shared/shell plenwick/settings plenwick/app/dialogs platform/keyer
        plenwick/match plenwick/images/import/dialogs plenwick/images/hot/dialogs plenwick/imaging/dialogs
        plenwick/imaging/render shared/imaging/render plenwick/document/color
    TEST_DEPENDS shared/testsupport shared/window/testing plenwick/jobfile plenwick/images/cache
        platform/keyer platform/detect
    UI)

pw_folder(plenwick/match/poses
    HOLDS "the Poses mode: the pose settings and pose sets, the pose strip, the poses images, items and folders views, the poses tools bar and the frame"
    DEPENDS plenwick/document shared/controls shared/window shared/foundation
    PRIVATE_DEPENDS platform/engine shared/engine/qt platform/win platform/com shared/imaging plenwick/images
        plenwick/details/values plenwick/imaging/render plenwick/settings
    TEST_DEPENDS shared/window/testing plenwick/jobfile shared/testsupport plenwick/database plenwick/database/backend
        shared/settings plenwick/document/commands shared/color platform/icm
    UI)

pw_layer(programs "the programs")
pw_folder(pixomer
    HOLDS "`Pixomer`, the image-control module that host programs load (`libpixomer.so`, exporting only the four module entry points): the composite-image and text-image controls over the control framework and the image control base, the image collection, the property pages, the type library, the registration in the per-user class registry file, and the hosting interfaces a host includes (`PixomerHost.h`)"
    DEPENDS platform/com platform/win platform/engine platform/storage shared/design shared/textedit
    PRIVATE_DEPENDS shared/engine/qt
    TEST_DEPENDS shared/testsupport
    UI)
pw_folder(plenwick/app
    HOLDS "the main program `Plenwick`: application object, module settings lists, main frame with the mode frames, menus and accelerators per mode"
    DEPENDS plenwick/document/commands shared/foundation shared/window shared/controls shared/shell
    PRIVATE_DEPENDS platform/win plenwick/app/barcode plenwick/app/dialogs plenwick/document plenwick/jobfile
        plenwick/settings plenwick/database plenwick/database/backend plenwick/database/dialogs
        plenwick/document/dialogs shared/design shared/imaging platform/icm shared/color
        plenwick/imaging/dialogs plenwick/details/pages plenwick/images platform/engine platform/keyer
        plenwick/match plenwick/match/poses plenwick/exchange plenwick/exchange/dialogs platform/detect
        plenwick/images/import shared/design/dialogs shared/design/editor shared/design/canvas shared/settings plenwick/document/color
    TEST_DEPENDS shared/testsupport shared/window/testing plenwick/exchange shared/design/elements
        plenwick/images/import/dialogs plenwick/details/values platform/com
    UI)

pw_folder(designer
    HOLDS "the template designer `Designer`: application object with its start-up and exit and module settings lists, main frame around one design frame with menu 512 and its shortcuts, the 44-byte window placement, the title rule"
    DEPENDS shared/shell shared/window shared/foundation
    PRIVATE_DEPENDS shared/design/editor platform/win platform/engine platform/com shared/controls shared/settings shared/design
        shared/design/canvas shared/design/dialogs shared/imaging/render
    TEST_DEPENDS shared/testsupport shared/window/testing shared/design/elements
    UI)

pw_folder(folidex/data
    HOLDS "the school viewer's data without a window: the school database interface and its value type, the SQLite school database with its structure check and the phone copy read through SQLite under its read lock, the Access-format school database of older exports read through libmdb, the access layer with its caches, the subject order and names, the folder tree's data, the subject pictures over the engine (decoded from files, bytes of the database or captured bitmaps, cropped and saved), temporary files, code pages and packed text lists, the archive reading of template files without Qt"
    DEPENDS platform/storage platform/win platform/com
    PRIVATE_DEPENDS platform/engine
    SANITIZED)
pw_folder(folidex/printing
    HOLDS "what the school viewer prints, without a window: the export's template files listed, checked, measured and drawn at their physical size, their fields filled from one student, the students chosen and ordered for printing, the page layout with its problems, the printers, papers and trays of CUPS, the print run as a PDF job or file, the print dialog's field rules"
    DEPENDS folidex/data platform/engine platform/storage
    PRIVATE_DEPENDS platform/com platform/win shared/engine/qt shared/design/elements
    TEST_DEPENDS shared/design shared/foundation platform/testsupport
    UI
    SANITIZED)
pw_folder(folidex/capture
    HOLDS "the school viewer's picture capture: the device kinds behind one device interface (scanners over SANE loaded at run time, still cameras over libgphoto2, live video over V4L2 through libv4l2), the device choice dialog and the chosen device, the scan, picture and live capture dialogs, captured bitmaps saved as JPEG temporary files"
    DEPENDS folidex/data
    PRIVATE_DEPENDS platform/engine platform/com platform/win)
pw_folder(folidex/mobile
    HOLDS "the school viewer's phone upload: the phone's copy of the school database with the pictures inside and the password digest, the TFTP upload client, the phone discovery over DNS-SD loaded at run time, the upload dialog"
    DEPENDS folidex/data
    PRIVATE_DEPENDS platform/win
    TEST_DEPENDS platform/testsupport
    SANITIZED)
pw_folder(folidex/window
    HOLDS "the school viewer `Folidex` on wxWidgets: start-up and settings from folidex.ini, the main window with its tool bars, class tree, student list, details grid and image pane, the dialog base and class editor, the splash with the version, the editing, adding, deleting and dragging of students, the print dialog with its page previews and stored printer settings"
    DEPENDS folidex/data folidex/printing
    PRIVATE_DEPENDS platform/com platform/engine platform/win platform/storage folidex/mobile folidex/capture)
