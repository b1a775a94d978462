/* edit_file.rexx - hands one of this machine's files to the workstation's record editor.
 *
 * The file stays here; the workstation user edits it in qvedit, and every time the
 * user saves (F2, or F3 to save and close) the records come back and this program's
 * file is replaced by the new version as a whole. The program reports each save and
 * ends when the user closes the editor.
 *
 * Run it on any machine that reaches the workstation's agent:
 *     regina edit_file.rexx file                           (named pipe, this machine)
 *     regina edit_file.rexx file TCP/IP host [port]        (TCP/IP to the agent on host)
 *     regina edit_file.rexx file NOSAVE [TCP/IP host ...]  (the user may only look)
 * Without a file name it asks for one (a name with blanks is given that way). A file
 * that does not exist yet is created.
 * The function package libqvrexx.so must be on the library path (LD_LIBRARY_PATH).
 */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs

parse arg file rest
browse = ''
if translate(word(rest, 1)) = 'NOSAVE' then do
    browse = 'NOSAVE'
    rest = subword(rest, 2)
end
parse var rest kind target port .
if file = '' then do
    say 'Which file do you want to edit on the workstation?'
    parse pull file
    if file = '' then exit 0
end
if kind = '' then do
    kind = 'NPIPES'
    target = 'LOCAL'
end

if port = '' then conn = WinInit(kind, target)
else conn = WinInit(kind, target, port)
if word(conn, 1) = 'ERROR' then do
    say 'Cannot reach the Quorvane agent:' conn
    exit 1
end
if WinOpen(conn, 'Editing' file) <> 0 then do
    say 'Cannot open the connection.'
    call WinTerm conn
    exit 1
end

/* WinEdit answers with the file system and the full path of the file, or with an
   error such as "ERROR FILE 1205" (the file cannot be opened or created). The
   records travel to the editor after WinEdit has returned. */
if browse = '' then where = WinEdit(conn, file)
else where = WinEdit(conn, file, browse)
if word(where, 1) = 'ERROR' then do
    say 'The file cannot be edited:' where
    call WinClose conn
    call WinTerm conn
    exit 1
end
parse var where filesystem path
say 'Editing' path '(file system' filesystem') on the workstation.'

/* Saves and the editor's end arrive among the events: WinEvent returns NOP for them
   and leaves the news in QUORVANE.EDIT: "SAVED path", "NOTSAVED path" or "CLOSED path". */
saves = 0
do forever
    statement = WinEvent(conn)
    if statement = 'LEAVE' then do
        say 'The workstation closed the connection.'
        leave
    end
    if statement <> 'NOP' then iterate
    parse var QUORVANE.EDIT news .
    select
        when news = 'SAVED' then do
            saves = saves + 1
            say 'Save' saves 'stored:' stream(path, 'c', 'query size') 'bytes.'
        end
        when news = 'NOTSAVED' then say 'A save could not be stored; the file is as it was.'
        when news = 'CLOSED' then do
            say 'The editor was closed after' saves 'save(s).'
            leave
        end
        otherwise nop
    end
end

call WinClose conn
call WinTerm conn
call QvDropFuncs
exit 0
