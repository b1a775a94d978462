/* edit_once.rexx - the client of the editing transfer benchmark: hands one file to the
 * workstation's editor over the local named pipe and waits until the editor has ended.
 * The editor of the benchmark saves once and closes by itself.
 *     regina edit_once.rexx file
 * Exit code 0 when exactly one save was stored and the editor's end was seen; 1 when
 * the session went otherwise; 2 when the agent, the connection or the file failed.
 */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs

parse arg file
conn = WinInit('NPIPES', 'LOCAL')
if word(conn, 1) = 'ERROR' then do
    say 'edit_once: cannot reach the agent:' conn
    exit 2
end
if WinOpen(conn, 'Editing benchmark') <> 0 then do
    say 'edit_once: cannot open the connection.'
    call WinTerm conn
    exit 2
end
where = WinEdit(conn, file)
if word(where, 1) = 'ERROR' then do
    say 'edit_once: the file cannot be edited:' where
    call WinClose conn
    call WinTerm conn
    exit 2
end

stored = 0
failed = 0
closed = 0
do until closed
    statement = WinEvent(conn)
    if statement = 'LEAVE' then leave
    if statement <> 'NOP' then iterate
    parse var QUORVANE.EDIT news .
    select
        when news = 'SAVED' then stored = stored + 1
        when news = 'NOTSAVED' then failed = failed + 1
        when news = 'CLOSED' then closed = 1
        otherwise nop
    end
end
say 'edit_once: saves stored' stored', saves failed' failed', editor closed' closed'.'

call WinClose conn
call WinTerm conn
call QvDropFuncs
if stored = 1 & failed = 0 & closed then exit 0
exit 1
