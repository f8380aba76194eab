import { render } from 'preact';
import { App } from './App';
import { reportUncaught } from './pageErrors';
import './styles.css';

reportUncaught();
render(<App />, document.getElementById('app')!);
