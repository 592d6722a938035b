// What pictovert-cli says, in both languages side by side: its help, its usage errors, the faults
// of a list, the refusal of a file outside --keep-tree, the --verbose lines. The texts it shares
// with the window are in batch/BatchMessages.h and convert/ConvertMessages.h.
//
// Placeholders are numbered ("%1", "%2"): a translation may put them in another order. Filled puts
// the values in. A new option gets its help line in both texts of kTextHelp, at the same place.
#pragma once

#include "platform/Language.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The one-line synopsis, above a usage error and at the top of the help.
inline constexpr Text kTextUsage{
    "使い方: pictovert-cli [-q 画質] -o ﾌｫﾙﾀﾞ [-p] [-j ｼﾞｮﾌﾞ数] [--quiet|--verbose]\n"
    "                      [-n] [--keep-tree 起点] [--optimize] [--progressive]\n"
    "                      [--keep-density] [--keep-dates] [--strip-profile] ﾌｧｲﾙ...\n"
    "        pictovert-cli [ｵﾌﾟｼｮﾝ]... -o ﾌｫﾙﾀﾞ [-0] --files-from 一覧 [ﾌｧｲﾙ...]\n"
    "        pictovert-cli -h|--help|--version  (この説明かﾊﾞｰｼﾞｮﾝを表示します)\n",
    "Usage: pictovert-cli [-q QUALITY] -o FOLDER [-p] [-j JOBS] [--quiet|--verbose]\n"
    "                     [-n] [--keep-tree ROOT] [--optimize] [--progressive]\n"
    "                     [--keep-density] [--keep-dates] [--strip-profile] FILE...\n"
    "       pictovert-cli [OPTION]... -o FOLDER [-0] --files-from LIST [FILE...]\n"
    "       pictovert-cli -h|--help|--version  (shows this help or the version)\n"};
inline constexpr Text kTextTryHelp{"詳しくは 'pictovert-cli --help' を実行してください。\n",
                                   "Try 'pictovert-cli --help' for more information.\n"};

// --help, below the synopsis; lines of 80 columns at most (a Japanese character takes two, a
// half-width katakana one). %1 to %3 are the quality's range and default, as convert/Quality.h has
// them; %4 the most jobs (kMaxJobs).
inline constexpr Text kTextHelp{
    "Windows ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ (.bmp) を、Pictovert のｳｨﾝﾄﾞｳと同じ変換で JPEG\n"
    "ﾌｧｲﾙに変換します。\n"
    "\n"
    "  -q, --quality 画質     JPEG の画質。%1 から %2 までの整数 (既定値 %3)\n"
    "  -o, --output ﾌｫﾙﾀﾞ\n"
    "                         JPEG ﾌｧｲﾙを書くﾌｫﾙﾀﾞ (-p がなければ既存のもの\n"
    "                         に限ります)\n"
    "  -p, --parents          ﾌｫﾙﾀﾞ がなければ、途中のﾌｫﾙﾀﾞとともに作ります\n"
    "                         ('mkdir -p' と同じ)\n"
    "  -j, --jobs ｼﾞｮﾌﾞ数      同時に変換するﾌｧｲﾙの数。1 から %4 まで\n"
    "                         (既定値: 使えるﾌﾟﾛｾｯｻｺｱの数)\n"
    "  -n, --no-clobber       ﾌｫﾙﾀﾞ のﾌｧｲﾙを決して置き換えません。書く時点で\n"
    "                         出力名が使われている ﾌｧｲﾙ は変換せず、報告します\n"
    "      --keep-tree 起点   各 ﾌｧｲﾙ を ﾌｫﾙﾀﾞ/ﾊﾟｽ.jpg に書きます (ﾊﾟｽ は\n"
    "                         ﾌｫﾙﾀﾞ 起点 からのﾊﾟｽ。必要なﾌｫﾙﾀﾞは作りま\n"
    "                         す)。起点 の外にある ﾌｧｲﾙ は受け付けません\n"
    "      --optimize         画像ごとに作ったﾊﾌﾏﾝ表を使います。画素は同じまま\n"
    "                         ﾌｧｲﾙが小さくなります (写真で 2 から 8%)\n"
    "      --progressive      読み込み中に粗い画像から表示されるﾌﾟﾛｸﾞﾚｯｼﾌﾞ\n"
    "                         JPEG にします。さらに小さく (写真で 7 から 10%)、画\n"
    "                         素は同じです\n"
    "      --keep-density     ﾋﾞｯﾄﾏｯﾌﾟの解像度を JPEG に記録します (300 dpi の\n"
    "                         ｽｷｬﾝはその大きさで印刷されます)\n"
    "      --keep-dates       ﾋﾞｯﾄﾏｯﾌﾟの更新日時とｱｸｾｽ日時を JPEG に付けま\n"
    "                         す\n"
    "      --strip-profile    ﾋﾞｯﾄﾏｯﾌﾟのｶﾗｰﾌﾟﾛﾌｧｲﾙを JPEG に入れません\n"
    "                         (既定では入れます。下記参照)\n"
    "      --files-from 一覧  一覧 に 1 行に 1 つずつ書かれたﾌｧｲﾙも変換します\n"
    "                         ('-' なら名前を標準入力から読みます)。一覧 は読みなが\n"
    "                         ら変換します\n"
    "  -0, --null             一覧 の名前は改行ではなく NUL 文字で終わります\n"
    "                         ('find -print0' の出力と同じ)\n"
    "      --quiet            進捗行を表示しません (受け付けられなかったﾌｧｲﾙと\n"
    "                         失敗したﾌｧｲﾙは報告します)\n"
    "      --verbose          これから行う変換とその結果も表示します\n"
    "  -h, --help             この説明を表示して終了します\n"
    "      --version          ﾊﾞｰｼﾞｮﾝを表示して終了します\n"
    "  --                     これより後の引数はすべて ﾌｧｲﾙ です\n"
    "\n"
    "ﾌｫﾙﾀﾞを ﾌｧｲﾙ に指定すると、ｳｨﾝﾄﾞｳと同じく、その下のﾋﾞｯﾄﾏｯﾌﾟを\n"
    "ｻﾌﾞﾌｫﾙﾀﾞの中まで変換します。各ﾌｫﾙﾀﾞのﾌｧｲﾙを名前順に、次にｻﾌﾞﾌｫ\n"
    "ﾙﾀﾞを同じ順にたどります。隠しﾌｧｲﾙとﾌｫﾙﾀﾞへのﾘﾝｸは飛ばします。読\n"
    "み込めないﾌｫﾙﾀﾞやﾋﾞｯﾄﾏｯﾌﾟのないﾌｫﾙﾀﾞは報告し、残りは変換します。\n"
    "\n"
    "-j は 1 から %4 までです。ｼﾞｮﾌﾞはそれぞれﾌｧｲﾙを開いて持つｽﾚｯﾄﾞで、ﾌﾟﾛ\n"
    "ｾｯｻｺｱの数を超えたｼﾞｮﾌﾞは順番を待つだけなので、それ以上は役に立ちません。\n"
    "\n"
    "各 ﾌｧｲﾙ は、ﾊﾟｽに大文字小文字を問わず \".bmp\" を含む既存のﾌｧｲﾙでなけれ\n"
    "ばなりません。ﾌｫﾙﾀﾞ/名前.jpg に書きます (名前 はﾌｧｲﾙ名から最後の拡張子\n"
    "を除いたもの)。その名前のﾌｧｲﾙがあれば、-n がない限り置き換えます。受け付け\n"
    "られなかったﾌｧｲﾙや失敗したﾌｧｲﾙは、指定した順に標準ｴﾗｰ出力に\n"
    "\"ﾌｧｲﾙ: ﾒｯｾｰｼﾞ\" の形で報告し、残りのﾌｧｲﾙはそのまま変換します。標準ｴ\n"
    "ﾗｰ出力が端末なら、そこに進捗行を表示します。制御文字 (改行やｴｽｹｰﾌﾟ) を名\n"
    "前に含む ﾌｧｲﾙ は、ls と同じくｼｪﾙの $'...' の形 ($'a\\nb.bmp') で示すので、\n"
    "報告の 1 行は必ず 1 つのﾌｧｲﾙです。ﾒｯｾｰｼﾞ中の同じ文字は \\n、\\e、\\xHH の\n"
    "形で示します。\n"
    "\n"
    "同じ名前の ﾌｧｲﾙ が複数あれば (別々のﾌｫﾙﾀﾞにあるもの。大文字小文字だけ\n"
    "が違う名前は、ﾌｫﾙﾀﾞ のﾌｧｲﾙｼｽﾃﾑが区別しない場合に限る)、それぞれ出\n"
    "力を残します。最初に書いたものが ﾌｫﾙﾀﾞ/名前.jpg、後のものが\n"
    "ﾌｫﾙﾀﾞ/名前 (2).jpg、ﾌｫﾙﾀﾞ/名前 (3).jpg、... になり、ﾌｫﾙﾀﾞ にすで\n"
    "にあるﾌｧｲﾙによらないので、もう一度実行しても同じ名前に書きます。受け付けら\n"
    "れなかった ﾌｧｲﾙ や失敗した ﾌｧｲﾙ は名前を取りません。番号付きの名前で書い\n"
    "たﾌｧｲﾙは、--quiet でもその名前を添えて報告します。同じﾌｧｲﾙを (どんな名\n"
    "前でも) 2 回指定すると 1 回だけ変換し、重複として報告します。指定した ﾌｧｲﾙ\n"
    "が出力で置き換えられることはありません。画素ﾃﾞｰﾀが途中で終わっているﾌｧｲﾙ\n"
    "は、足りない画素を黒にして変換し、報告します。ﾌｫﾙﾀﾞ は書き込める既存の (ま\n"
    "たは -p で作った) ﾌｫﾙﾀﾞでなければなりません。そうでなければ何も変換しませ\n"
    "ん (終了ｽﾃｰﾀｽ 2)。-p は足りないﾌｫﾙﾀﾞを umask に従ったﾓｰﾄﾞで、ある\n"
    "うちで最も近いﾌｫﾙﾀﾞから作り、途中のﾘﾝｸはたどりません。\n"
    "\n"
    "--keep-tree を指定すると、起点/2019/scan.bmp は ﾌｫﾙﾀﾞ/2019/scan.jpg に書き\n"
    "ます。一覧をどう分けて実行しても、別々のﾌｫﾙﾀﾞにある同じ名前のﾌｧｲﾙが同\n"
    "じ名前になることはありません。起点 と各 ﾌｧｲﾙ は書かれたとおりに扱います (相\n"
    "対ﾊﾟｽは現在のﾌｫﾙﾀﾞから見たものとし、'.' と '..' は文字列の上で解決し、ﾘ\n"
    "ﾝｸはたどりません)。\n"
    "\n"
    "--optimize、--progressive、--keep-density、--keep-dates は指定したときだけ働\n"
    "きます。指定しなければ、各ﾌｧｲﾙは libjpeg が既定の設定で書くものとまったく同\n"
    "じです。--keep-density は、解像度が dpi の整数 (11811 ﾋﾟｸｾﾙ/ﾒｰﾄﾙは 300\n"
    "dpi) ならﾄﾞｯﾄ/ｲﾝﾁで、そうでなければﾄﾞｯﾄ/ｾﾝﾁﾒｰﾄﾙで、軸ごとに書き\n"
    "ます。解像度のないﾋﾞｯﾄﾏｯﾌﾟは「単位なし、1:1」のままです。--keep-dates は\n"
    "ﾌｧｲﾙが名前を取る前に日時を設定するので、置き換えたﾌｧｲﾙが別の日時を示す\n"
    "ことはありません。ﾋﾞｯﾄﾏｯﾌﾟは、所有者ならｱｸｾｽ日時を変えずに読みます。-n\n"
    "で残したﾌｧｲﾙは自分の日時を保ちます。\n"
    "\n"
    "ｶﾗｰﾌﾟﾛﾌｧｲﾙのあるﾋﾞｯﾄﾏｯﾌﾟ (ﾊﾞｰｼﾞｮﾝ 5 のﾍｯﾀﾞｰに埋め込まれた ICC\n"
    "ﾌﾟﾛﾌｧｲﾙ、またはﾌﾟﾛﾌｧｲﾙに作り直す較正済みの色の定義) からは、それを\n"
    "ICC_PROFILE ﾏｰｶｰに入れた JPEG を書くので、ｶﾗｰﾏﾈｼﾞﾒﾝﾄをする表示ｿﾌﾄ\n"
    "はｽｷｬﾅｰが見たとおりの色で表示します。--strip-profile を指定すると入れませ\n"
    "ん。途中で切れている、4 MiB を超える、ICC ﾌﾟﾛﾌｧｲﾙではない、または別のﾌｧ\n"
    "ｲﾙにある (そのﾌｧｲﾙは開きません) ﾌﾟﾛﾌｧｲﾙは入れずに報告し、画像はその\n"
    "まま変換します。--verbose はﾌｧｲﾙごとに、ﾌﾟﾛﾌｧｲﾙを入れたか、作ったか、\n"
    "入れなかったかを示します。ｵﾌﾟｼｮﾝなしで libjpeg の既定の出力と違うﾌｧｲﾙに\n"
    "なるのは、このﾌﾟﾛﾌｧｲﾙのあるﾋﾞｯﾄﾏｯﾌﾟだけです。\n"
    "\n"
    "一覧 は読みながら、ｼﾞｮﾌﾞごとに数個ずつ変換します。この実行の出力で上書きされた\n"
    "ﾌｧｲﾙが後から 一覧 に現れたときは、同じﾌｧｲﾙとして受け付けません。最後ま\n"
    "で読めない 一覧 (読み込みｴﾗｰ、-0 なしでの NUL 文字、4096 ﾊﾞｲﾄを超える名前、\n"
    "1048576 個続く空の名前) は実行を止めます。変換したﾌｧｲﾙがなければ終了ｽﾃｰ\n"
    "ﾀｽ 2、あればそれまでに読んだﾌｧｲﾙは変換して残し、終了ｽﾃｰﾀｽは 1 です。\n"
    "\n"
    "終了ｽﾃｰﾀｽ: すべてのﾌｧｲﾙを変換した (ｽｷｯﾌﾟと重複を含む) とき 0、受け\n"
    "付けられなかったﾌｧｲﾙか失敗したﾌｧｲﾙがあるか 一覧 が途中で終わったとき 1、\n"
    "ｺﾏﾝﾄﾞ行が正しくないか、一覧 を読めないか、ﾌｫﾙﾀﾞ にﾌｧｲﾙを書けないと\n"
    "き 2 (何も変換していません)。\n",
    "Converts Windows bitmaps (.bmp) into JPEG files, as the Pictovert window does.\n"
    "\n"
    "  -q, --quality QUALITY  JPEG quality, a whole number from %1 to %2 (default %3)\n"
    "  -o, --output FOLDER    folder the JPEG files are written to (it must exist,\n"
    "                         unless -p is given)\n"
    "  -p, --parents          make FOLDER, and the folders on the way to it, when\n"
    "                         missing, as 'mkdir -p' does\n"
    "  -j, --jobs JOBS        files converted at the same time, 1 to %4 (default:\n"
    "                         one per available processor core)\n"
    "  -n, --no-clobber       never replace a file in FOLDER: a FILE whose output\n"
    "                         name is taken when it is written is skipped and\n"
    "                         reported\n"
    "      --keep-tree ROOT   write each FILE to FOLDER/PATH.jpg, PATH being its path\n"
    "                         under the folder ROOT (subfolders made as needed);\n"
    "                         a FILE outside ROOT is refused\n"
    "      --optimize         Huffman tables made for each picture: a smaller file\n"
    "                         (2 to 8% on photographs) with the same pixels\n"
    "      --progressive      a progressive JPEG, shown coarse first while it loads:\n"
    "                         smaller still (7 to 10% on photographs), same pixels\n"
    "      --keep-density     the JPEG states the bitmap's resolution, so a 300 dpi\n"
    "                         scan prints at its size\n"
    "      --keep-dates       the JPEG gets the bitmap's modification and access\n"
    "                         times\n"
    "      --strip-profile    leave the bitmap's colour profile out of the JPEG\n"
    "                         (by default it is carried, see below)\n"
    "      --files-from LIST  also convert the files named in LIST, one per line\n"
    "                         ('-': read the names from standard input), while\n"
    "                         LIST is still being read\n"
    "  -0, --null             names in LIST end with a NUL character, as written\n"
    "                         by 'find -print0', not with a newline\n"
    "      --quiet            show no progress line (refused and failed files\n"
    "                         are still reported)\n"
    "      --verbose          also tell what the run does and how it ended\n"
    "  -h, --help             show this text and exit\n"
    "      --version          show the version and exit\n"
    "  --                     every argument after this one is a FILE\n"
    "\n"
    "A FILE that is a folder stands for the bitmaps under it, subfolders included,\n"
    "as in the window: each folder's files in name order, then its subfolders; hidden\n"
    "names and links to folders are passed over. A folder that cannot be read, or\n"
    "that holds no bitmap, is reported and the others are still converted.\n"
    "\n"
    "-j takes 1 to %4: each job is a thread that holds its files open, and jobs\n"
    "beyond the processor cores only wait their turn, so more would buy nothing.\n"
    "\n"
    "Each FILE must be an existing file whose path contains \".bmp\" in any letter\n"
    "case; it is written to FOLDER/NAME.jpg, NAME being its file name without the\n"
    "last extension. An existing file of that name is replaced, unless -n is given.\n"
    "A file that is refused or fails is reported on standard error as\n"
    "\"FILE: message\", in the order the files were given, and the other files are\n"
    "still converted. While standard error is a terminal, a progress line is shown\n"
    "there. A FILE whose name holds a control character (a line break, an escape)\n"
    "is shown in the shell's $'...' form, as ls shows it ($'a\\nb.bmp'), so that\n"
    "each report line is one file; the same characters in a message are shown as\n"
    "\\n, \\e, \\xHH.\n"
    "\n"
    "Several FILEs with the same name (in different folders; in another letter\n"
    "case only where FOLDER's file system ignores case) each keep their output: the\n"
    "first written takes FOLDER/NAME.jpg, the later ones FOLDER/NAME (2).jpg,\n"
    "FOLDER/NAME (3).jpg, ..., whatever FOLDER already holds, so a second run writes\n"
    "the same names. A refused or failed FILE takes no name. Each numbered file is\n"
    "reported with its name, also with --quiet. The same file given twice (by any\n"
    "name) is converted once and reported as a repeat. No FILE given is ever replaced\n"
    "by an output. A file whose pixel data ends early is converted with black for\n"
    "the missing pixels and reported all the same. FOLDER must be a folder that\n"
    "exists (or that -p makes) and is writable; otherwise nothing is converted\n"
    "(exit status 2). -p makes each missing folder with the mode the umask leaves,\n"
    "from the nearest folder that is there, and follows no link on the way.\n"
    "\n"
    "With --keep-tree, ROOT/2019/scan.bmp is written to FOLDER/2019/scan.jpg: files\n"
    "of one name in different folders never share a name, however a list is cut\n"
    "into runs. ROOT and each FILE are taken as written (relative ones against the\n"
    "current folder, '.' and '..' resolved in the text, links not followed).\n"
    "\n"
    "--optimize, --progressive, --keep-density and --keep-dates are off unless\n"
    "given; without them each file is exactly what libjpeg writes with its\n"
    "default settings. --keep-density writes dots per inch when the bitmap's\n"
    "resolution is a whole number of them (11811 pixels per metre is 300 dpi),\n"
    "dots per centimetre otherwise, each axis its own; a bitmap without one gives\n"
    "\"no unit, 1:1\". --keep-dates sets the dates before the file takes its name,\n"
    "so a replaced file never shows another date, and reads the bitmap without\n"
    "changing its access time where the user owns it; a file kept by -n keeps its\n"
    "own dates.\n"
    "\n"
    "A bitmap with a colour profile (an ICC profile embedded in a version 5 header,\n"
    "or calibrated colours, made into one) gives a JPEG that carries it in\n"
    "ICC_PROFILE markers, so colour-managed viewers show the colours the scanner\n"
    "saw; --strip-profile leaves it out. A profile that is cut short, larger than\n"
    "4 MiB or no ICC profile, or one in another file (never opened), is left out\n"
    "and reported; the picture is converted all the same. --verbose tells for each\n"
    "file whether a profile was carried, built or left out. These bitmaps are the\n"
    "only ones whose file differs from libjpeg's default output without an option.\n"
    "\n"
    "LIST is converted as it is read, a few files per job at a time. A name read\n"
    "from LIST after an output was written over that very file is refused as the\n"
    "same file. A LIST that cannot be read to its end (a read error, NUL characters\n"
    "without -0, a name longer than 4096 bytes, or 1048576 empty names in a row)\n"
    "stops the run: with no file converted yet, exit status 2; otherwise the files\n"
    "read before it are converted and kept, and the exit status is 1.\n"
    "\n"
    "Exit status: 0 when every file was converted (or skipped, or a repeat), 1 when\n"
    "any file was refused or failed or LIST ended early, 2 when the command line is\n"
    "wrong, LIST cannot be read or FOLDER cannot take the files (nothing converted).\n"};

// What begins every line pictovert-cli says in its own name (a usage error, a refusal, a list that
// ended early), the same in both languages.
inline constexpr const char* kTextProgramPrefix = "pictovert-cli: ";
// The progress line on a terminal: %1 files done of %2.
inline constexpr const char* kTextProgress = "pictovert-cli: %1/%2";
// A line of the report: %1 the file as given (quoted where it must be), %2 what became of it.
inline constexpr const char* kTextReportLine = "%1: %2\n";
// --version: %1 is the project's version.
inline constexpr const char* kTextVersion = "pictovert-cli (Pictovert) %1\n";

// A command line that cannot be run; %1 is the option as written.
inline constexpr Text kTextBadQuality{"%1: 画質は 1 から 100 までの整数です ('%2' は使えません)",
                                      "%1: the quality is a whole number from 1 to 100, not '%2'"};
inline constexpr Text kTextBadJobs{"%1: ｼﾞｮﾌﾞ数は 1 から %2 までの整数です ('%3' は使えません)",
                                   "%1: the number of jobs is a whole number from 1 to %2, not '%3'"};
inline constexpr Text kTextListNameNeeded{"%1 には一覧のﾌｧｲﾙ名か、標準入力を表す '-' を指定してください",
                                          "%1 needs the name of a list, or '-' for standard input"};
inline constexpr Text kTextOneListOnly{"%1 は 1 回だけ指定できます。一覧の名前は 1 つの一覧にまとめてください",
                                       "%1 is given once; put the names of both lists into one"};
inline constexpr Text kTextKeepTreeNeedsRoot{"%1 には、出力がその下のﾌｫﾙﾀﾞを保つ起点のﾌｫﾙﾀﾞを指定してください",
                                             "%1 needs the folder whose subfolders the outputs keep"};
inline constexpr Text kTextBadMemory{"環境変数 %1 はﾒﾓﾘｰの上限を MiB 単位の 1 以上の整数で表します ('%2' は使えません)",
                                     "the environment variable %1 is a memory limit in whole MiB from 1, not '%2'"};
inline constexpr Text kTextUnknownOption{"'%1' というｵﾌﾟｼｮﾝはありません", "unknown option '%1'"};
inline constexpr Text kTextNeedsValue{"%1 には値が必要です", "%1 needs a value"};
inline constexpr Text kTextNullWithoutList{"-0 は --files-from で読む一覧の形ですが、一覧が指定されていません",
                                           "-0 describes a list read with --files-from, and none was given"};

// A --files-from list that cannot be read to its end; %1 is the list as named, %2 the system's
// reason or the limit.
inline constexpr Text kTextListUnreadable{"--files-from: '%1' を読めません: %2", "--files-from: cannot read '%1': %2"};
inline constexpr Text kTextListHoldsNul{"--files-from: '%1' に NUL 文字があります。NUL で終わる名前には -0 が必要です",
                                        "--files-from: '%1' holds NUL characters; names ended by NUL need -0"};
inline constexpr Text kTextListNameTooLong{
    "--files-from: '%1' に %2 ﾊﾞｲﾄを超える名前があります。そのような名前のﾌｧｲﾙはありません",
    "--files-from: '%1' holds a name longer than %2 bytes, which no file has"};
inline constexpr Text kTextListOnlyEmptyNames{
    "--files-from: '%1' には空の名前が %2 個続いています。ﾌｧｲﾙの一覧ではありません",
    "--files-from: '%1' holds nothing but empty names for %2 names in a row; it is no list of files"};
// After files were taken from it; %1 is the fault above, %2 how many files were taken.
inline constexpr Text kTextListEndedEarly{"%1。それより前の %2 個のﾌｧｲﾙは処理し、一覧の残りは読んでいません",
                                          "%1; the %2 file(s) before it were taken, the rest of the list was not read"};

// A file outside the folder whose tree the outputs keep; %1 is that folder.
inline constexpr Text kTextOutsideTree{"--keep-tree のﾌｫﾙﾀﾞ '%1' の中にありません",
                                       "not inside the --keep-tree folder '%1'"};

// A folder named (or one under it) that could not be listed or entered: its files are not known.
inline constexpr Text kTextFolderUnreadable{"ﾌｫﾙﾀﾞを読み込めません。中のﾌｧｲﾙは変換していません。",
                                            "The folder cannot be read; no file in it was converted."};

// After the message of a destination that is missing: how to have it made.
inline constexpr Text kTextDestinationParentsHint{"-p (--parents) を付けると作成します。",
                                                  "Give -p (--parents) to have it made."};

// What --verbose says before the batch (%1 the files, %2 the folder, %3 the kept tree or nothing,
// %4 the quality, %5 the jobs) and how it ended.
inline constexpr Text kTextVerboseStart{"pictovert-cli: %1を '%2' に変換します%3 (画質 %4、ｼﾞｮﾌﾞ数: %5)\n",
                                        "pictovert-cli: converting %1 into '%2'%3 at quality %4, jobs: %5\n"};
inline constexpr Text kTextVerboseFiles{"%1 個のﾌｧｲﾙ", "%1 file(s)"};
inline constexpr Text kTextVerboseListed{"'%1' に挙げたﾌｧｲﾙ", "the files listed in '%1'"};
inline constexpr Text kTextVerboseFilesAndListed{"%1と%2", "%1 and %2"};
inline constexpr Text kTextVerboseTree{"。'%1' の下のﾌｫﾙﾀﾞ構成を保ちます", " keeping the folders under '%1'"};
inline constexpr Text kTextVerboseJobsPerCore{"ｺｱの数", "one per core"};
// After the jobs: the conversion options given, by their names on the command line.
inline constexpr Text kTextVerboseWithOptions{"、ｵﾌﾟｼｮﾝ", ", with"};
// The closing line: every file counted once, as the window's summary counts them (%1 the files,
// %2 converted, of them %3 under a numbered name and %4 over a file that was there, %5 kept by -n,
// %6 refused or failed, %7 the repeats when there were any).
inline constexpr Text kTextVerboseEnd{
    "pictovert-cli: %1 個のﾌｧｲﾙ: 変換 %2 個 (名前を変えて保存 %3 個、上書き %4 個)、ｽｷｯﾌﾟ %5 個、失敗 %6 個%7\n",
    "pictovert-cli: %1 file(s): %2 converted (%3 under a numbered name, %4 over a file that was there), %5 kept, "
    "%6 refused or failed%7\n"};
inline constexpr Text kTextVerboseRepeats{"、重複 %1 個", ", %1 repeat(s)"};

// The system's text for `error` (an errno value) in `language`: the C library's own translation
// when the locale the environment names is installed, its English otherwise.
std::string SystemErrorText(int error, Language language);

// `format` with "%1" to "%9" replaced by the values in that order, in one pass: a value that holds
// "%2" stays as it is.
std::string Filled(const char* format, std::initializer_list<std::string_view> values);
